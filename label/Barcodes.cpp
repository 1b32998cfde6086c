#include "label/Barcodes.h"

#include "label/TextItem.h"
#include "render/Barcode.h"

namespace kvl::label
{

namespace
{

constexpr int kLastBarcode = 5;

// The font that the barcode is printed in: the section's FontName, or the font of the
// symbology that its SYMBOLOGY key names. Throws LayoutError for a SYMBOLOGY that names none
// and for a barcode font of no symbology known here, which would print the data as letters.
QString barcodeFont(LayoutReader& layout, const QString& section)
{
    const QString fontName = layout.text(section, QStringLiteral("FontName"));
    const QString named = layout.text(section, QStringLiteral("SYMBOLOGY"));
    if (!named.trimmed().isEmpty()) {
        const std::optional<render::Symbology> symbology = render::symbologyNamed(named);
        if (!symbology)
            throw LayoutError(QStringLiteral("[%1] SYMBOLOGY=\"%2\" is not a barcode symbology "
                                             "known here; use %3")
                                  .arg(section, named, render::symbologyNames()));
        // The surface draws bars for the font that stands for a symbology; the symbology's own
        // name is such a font. A font of the same symbology is kept as the layout names it.
        if (render::symbologyForFont(fontName) == symbology)
            return fontName;
        return render::symbologyName(*symbology);
    }
    if (!render::symbologyForFont(fontName) && render::isBarcodeFontName(fontName))
        throw LayoutError(QStringLiteral("[%1] FontName=\"%2\" names no barcode symbology known "
                                         "here; set SYMBOLOGY to %3")
                              .arg(section, fontName, render::symbologyNames()));
    return fontName;
}

} // namespace

QString printableScanData(const QString& scanData)
{
    QString data;
    data.reserve(scanData.size());
    for (const QChar c : scanData) {
        if (!render::isControlCharacter(c))
            data += c;
    }
    return data;
}

void printBarcodes(LayoutReader& layout, render::PrintingSurface& surface, const QString& scanData,
                   const std::function<QDateTime()>& clock)
{
    // The bars and the text line beside them carry the same data.
    const QString data = printableScanData(scanData);
    TextItem item(layout, surface);
    for (int n = 0; n <= kLastBarcode; ++n) {
        if (data.isEmpty())
            continue;
        const QString barcode = numberedSection(QStringLiteral("Barcode_"), n);
        if (!layout.flagOn(barcode))
            continue;
        // Only the font and the position: the styles stay as the item before left them.
        surface.setFontName(barcodeFont(layout, barcode));
        surface.setFontSize(layout.number(barcode, QStringLiteral("Barcode_Height")));
        surface.setCurrentX(layout.number(barcode, QStringLiteral("XXXX")));
        surface.setCurrentY(layout.number(barcode, QStringLiteral("YYYY")));
        surface.PrintText(QStringLiteral("B{") + data + QStringLiteral("}B"));

        item.print(numberedSection(QStringLiteral("BarcodeTxt_"), n), data);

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
