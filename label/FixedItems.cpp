#include "label/FixedItems.h"

#include "label/TextItem.h"

#include "common/FolderFiles.h"

namespace kvl::label
{

namespace
{

constexpr int kLastFixedItem = 100;
const QString kValue = QStringLiteral("Value");
const QString kPrint = QStringLiteral("Print");

} // namespace

void printFixedTexts(LayoutReader& layout, render::PrintingSurface& surface)
{
    TextItem item(layout, surface);
    for (int n = 0; n <= kLastFixedItem; ++n) {
        const QString section = numberedSection(QStringLiteral("Fixed_txt"), n);
        if (layout.text(section, kValue).isEmpty())
            continue;
        if (!layout.switchOn(section, kPrint))
            continue;
        item.applySettings(section);
        // Read again: the printed text is the value at the moment of printing.
        surface.PrintText(layout.text(section, kValue));
    }
}

void drawFixedImages(LayoutReader& layout, render::PrintingSurface& surface)
{
    for (int n = 0; n <= kLastFixedItem; ++n) {
        const QString section = numberedSection(QStringLiteral("Fixed_Img"), n);
        if (!layout.switchOn(section, kPrint))
            continue;
        if (layout.text(section, kValue).isEmpty())
            continue;
        // The picture is loaded before its rectangle is read, so a missing file is the fault
        // reported for an item that has both faults.
        const render::Picture picture =
            surface.LoadImageFile(picturePath(layout.folder(), layout.text(section, kValue)));
        const float x = layout.number(section, QStringLiteral("XXXX"));
        const float y = layout.number(section, QStringLiteral("YYYY"));
        const QString width = layout.text(section, QStringLiteral("WWWW"));
        const QString height = layout.text(section, QStringLiteral("HHHH"));
        surface.DrawPicture(picture, x, y, width, height);
    }
}

void printChangeableTexts(LayoutReader& layout, render::PrintingSurface& surface,
                          const QStringList& modelFields, qint16 lastFieldIndex)
{
    TextItem item(layout, surface);
    for (int n = 0; n <= lastFieldIndex && n < modelFields.size(); ++n) {
        const QString& field = modelFields.at(n);
        if (field.isEmpty())
            continue;
        const QString section = numberedSection(QStringLiteral("Chg_txt"), n);
        if (!layout.switchOn(section, kPrint))
            continue;
        item.print(section, field);
    }
}

QString picturePath(const QString& folder, const QString& name)
{
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Layouts were written where file names ignore letter case: each part of the name is
    // found as info.ini is found in the folder.
    QString path = folder;
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            path += QLatin1Char('/') + part;
        else
            path = folderFile(path, part);
    }
    return path;
}

} // namespace kvl::label
