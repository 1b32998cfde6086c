#include "label/Barcodes.h"

#include "label/TextItem.h"

namespace kvl::label
{

namespace
{
constexpr int kLastBarcode = 5;
}

void printBarcodes(LayoutReader& layout, render::PrintingSurface& surface, const QString& scanData,
                   const std::function<QDateTime()>& clock)
{
    TextItem item(layout, surface);
    for (int n = 0; n <= kLastBarcode; ++n) {
        if (scanData.isEmpty())
            continue;
        const QString barcode = numberedSection(QStringLiteral("Barcode_"), n);
        if (!layout.flagOn(barcode))
            continue;
        // Only the font and the position: the styles stay as the item before left them.
        surface.setFontName(layout.text(barcode, QStringLiteral("FontName")));
        surface.setFontSize(layout.number(barcode, QStringLiteral("Barcode_Height")));
        surface.setCurrentX(layout.number(barcode, QStringLiteral("XXXX")));
        surface.setCurrentY(layout.number(barcode, QStringLiteral("YYYY")));
        surface.PrintText(QStringLiteral("B{") + scanData + QStringLiteral("}B"));

        item.print(numberedSection(QStringLiteral("BarcodeTxt_"), n), scanData);

        const QString date = numberedSection(QStringLiteral("PresentDate_"), n);
        if (!layout.flagOn(date))
            continue;
        // Date and time from one reading of the clock, so a stamp printed at midnight cannot
        // join one day's date with the next day's time.
        item.print(date, dateStamp(clock()));
    }
}

QString dateStamp(const QDateTime& when)
{
    return when.date().toString(QStringLiteral("yyyyMMdd")) +
           when.time().toString(QStringLiteral("HHmm"));
}

} // namespace kvl::label
