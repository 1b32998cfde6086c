#pragma once

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace kvl::render
{

// The symbologies that a barcode font name of a layout can stand for.
enum class Symbology { Code128, Code39 };

// The symbology named by a layout's font name, compared without letter case, blanks, "-" and
// "_" ("Code 128", "code-128", "3 of 9 Barcode", "Free 3 of 9"); nullopt for a text font.
std::optional<Symbology> symbologyForFont(const QString& fontName);

// The data of a barcode text "B{" + data + "}B"; nullopt when the text is not wrapped so.
std::optional<QString> barcodeData(const QString& text);

// Quiet zone kept free on each side of the bars, in modules.
inline constexpr int QuietZoneModules = 10;

// Encoded bars in module units, quiet zones not included.
struct BarcodeBars {
    struct Bar {
        int start;
        int width;
    };
    int modules = 0;
    std::vector<Bar> bars;
};

// Encodes data exactly as given. Throws SurfaceError when the symbology cannot hold the text
// (Code 39: upper-case letters, digits, blank and - . $ / + %; Code 128: Latin-1) rather than
// produce bars that read as something else.
BarcodeBars encodeBarcode(Symbology symbology, const QString& data);

// Nominal module width: the same on every printer, before it is rounded to whole dots.
inline constexpr double NominalModuleMm = 0.25;

// Module width in whole device dots at a resolution: NominalModuleMm rounded, never below 2
// dots (2 at 203 dpi, 3 at 300, 6 at 600).
int dotsPerModule(double dpi);

// The module width for a symbol that must fit within availableDots (from its position to the
// page's right edge, quiet zones included): dotsPerModule(dpi) when it fits there, else the
// widest module of at least 2 dots that fits; nullopt when none fits.
std::optional<int> moduleDotsToFit(const BarcodeBars& bars, double dpi, int availableDots);

// Width in dots of the whole symbol, quiet zones included.
int symbolWidthDots(const BarcodeBars& bars, int dots);

// Fills the bars in black with the symbol's top-left corner (the start of the left quiet zone)
// at the device pixel (left, top); bar edges fall on whole device pixels.
void drawBarcode(QPainter& painter, const BarcodeBars& bars, int left, int top, int heightDots,
                 int dots);

} // namespace kvl::render
