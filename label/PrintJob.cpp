#include "label/PrintJob.h"

#include "common/ErrorCode.h"
#include "common/ValueText.h"
#include "label/Barcodes.h"
#include "label/FixedItems.h"
#include "label/FrameLines.h"
#include "label/LayoutReader.h"
#include "label/ModuleData.h"
#include "settings/IniFile.h"
#include "settings/IniRequest.h"

#include <QFileInfo>

#include <exception>
#include <memory>

namespace kvl::label
{

namespace
{

constexpr qint16 kLastProbedField = 100;

// Stand-in module data for a rehearsal: the letters, digits and signs that model values,
// serial numbers and glass IDs are made of.
const QString kRehearsalText = QStringLiteral("KVL-0123456789.ABCDEFGHIJMNOPQRSTUWXYZ");

void drawLabel(const LabelHost& host, LayoutReader& layout, render::PrintingSurface& surface,
               const QStringList& modelFields, const QString& scanData, qint16 prnQty,
               QString& glassId, const QString& totalWeight)
{
    const qint16 lastFieldIndex = LastFieldIndex(modelFields);

    surface.BeginDocument();
    surface.setCopies(prnQty);
    surface.setPrintQuality(-3);

    // Each switch is read even when the condition beside it fails.
    if (layout.switchOn(QStringLiteral("Fixed_Line")))
        drawFrameLines(layout, surface);
    if (layout.switchOn(QStringLiteral("FixdTxt_Print")))
        printFixedTexts(layout, surface);
    if (layout.switchOn(QStringLiteral("Fixed_Image_Print")))
        drawFixedImages(layout, surface);
    if (layout.switchOn(QStringLiteral("ChangeTxt_Print")))
        printChangeableTexts(layout, surface, modelFields, lastFieldIndex);

    qint16 glassCount = 0;
    if (layout.switchOn(QStringLiteral("GlassID_Print")) && !isBlank(glassId))
        glassCount = printGlassIds(layout, surface, glassId);
    if (layout.switchOn(QStringLiteral("TotalWeight"), QStringLiteral("Print")) &&
        !isBlank(totalWeight))
        printTotalWeight(layout, surface, totalWeight);
    if (layout.switchOn(QStringLiteral("GlassTotalQty_Print")) && glassCount != 0)
        printGlassTotal(layout, surface, glassCount);

    if (layout.switchOn(QStringLiteral("Barcode_Print")))
        printBarcodes(layout, surface, scanData, [&host] { return host.currentDateTime(); });

    surface.EndDocument();
}

} // namespace

qint16 LastFieldIndex(const QStringList& modelFields)
{
    for (qint16 i = 0; i <= kLastProbedField; ++i) {
        if (i >= modelFields.size())
            return static_cast<qint16>(i - 1);
    }
    // A record of more than 101 fields: the probed range is what the changeable texts try.
    return kLastProbedField;
}

void PrintLabel(LabelHost& host, render::PrintingSurface& surface, const QStringList& modelFields,
                const QString& scanData, const qint16& prnQty, QString& glassId,
                const QString& totalWeight)
{
    // A file too large to be read holds no layout: it is as missing as no file. So is one
    // that kept changing when the request took its version of it.
    try {
        settings::requireSettingsFile(host.iniPath());
    } catch (const settings::SettingsFileError& e) {
        host.raiseError(codeText(ErrorCode::IniMissing),
                        QFileInfo::exists(host.iniPath())
                            ? QString::fromUtf8(e.what())
                            : QStringLiteral("no settings file %1").arg(host.iniPath()));
        return;
    }
    try {
        if (!host.checkPrinter().isEmpty())
            return;
        LayoutReader layout(host);
        drawLabel(host, layout, surface, modelFields, scanData, prnQty, glassId, totalWeight);
    } catch (const std::exception& e) {
        // The document stays unended; the next job's BeginDocument starts a fresh one.
        host.raiseError(codeText(ErrorCode::PrintFailed), QString::fromUtf8(e.what()));
    }
}

void RehearseLabel(LabelHost& host, const render::PrintingSurface& surface)
{
    try {
        if (!settings::isSettingsFile(host.iniPath()))
            return;
        const std::unique_ptr<render::PrintingSurface> stage = surface.rehearsal();
        if (!stage)
            return;
        LayoutReader layout(host);
        QStringList fields;
        for (qint16 i = 0; i <= kLastProbedField; ++i)
            fields << kRehearsalText;
        QString glassIds = QStringLiteral("KVL0123456789A;KVL0123456789B;");
        drawLabel(host, layout, *stage, fields, QStringLiteral("KVL0123456789"), 1, glassIds,
                  QStringLiteral("24.5"));
    } catch (const std::exception&) {
        // The label that meets the same fault reports it.
    }
}

} // namespace kvl::label
