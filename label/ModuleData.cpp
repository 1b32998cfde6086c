#include "label/ModuleData.h"

#include "label/TextItem.h"

namespace kvl::label
{

qint16 printGlassIds(LayoutReader& layout, render::PrintingSurface& surface, QString& glassId)
{
    TextItem item(layout, surface);
    qint16 count = 0;
    while (count < kMaxGlassIds) {
        const qsizetype end = glassId.indexOf(QLatin1Char(';'));
        if (end < 0)
            break;
        const QString current = glassId.left(end);
        item.print(numberedSection(QStringLiteral("GlassID_"), count), current);
        // Consumed only once printed: a failing item leaves its ID for the next label.
        glassId = glassId.mid(end + 1);
        ++count;
    }
    return count;
}

void printTotalWeight(LayoutReader& layout, render::PrintingSurface& surface,
                      const QString& totalWeight)
{
    TextItem(layout, surface).print(QStringLiteral("TotalWeight"), totalWeight);
}

void printGlassTotal(LayoutReader& layout, render::PrintingSurface& surface, qint16 glassCount)
{
    TextItem(layout, surface).print(QStringLiteral("GlassTotal_Qty"), glassCount);
}

} // namespace kvl::label
