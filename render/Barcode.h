#pragma once

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace kvl::render
{

// The symbologies that a layout can name, by its barcode font or by its SYMBOLOGY key: those
// that the encoder draws and that a scanner of the line reads back.
enum class Symbology { Code128, Code39, EAN13, QR };

// The symbology's name as a layout writes it: "Code128", "Code39", "EAN13", "QR".
QString symbologyName(Symbology symbology);
// The names of every symbology, joined as a sentence lists them ("Code128, Code39, EAN13 or QR").
QString symbologyNames();
// A symbology's name as a layout's key gives it, compared without letter case, blanks, "-"
// and "_" ("Code128", "code 128", "EAN-13", "QR", "QR Code"); nullopt for any other text.
std::optional<Symbology> symbologyNamed(const QString& name);

// The symbology that a layout's barcode font name stands for, without regard to letter case,
// blanks, "-" and "_": names of the common barcode font families that hold 128 ("Code 128",
// "Libre Barcode 128", "IDAutomationC128", "Code128bWin"), 39 or 3 of 9 ("Code 39", "Free 3 of
// 9", "IDAutomationHC39M", "3 of 9 Barcode"), EAN 13 ("EAN-13", "Libre Barcode EAN13 Text",
// "IDAutomationUPCEAN") or QR ("QR Code"); nullopt for a text font and for a barcode font of
// any other symbology.
std::optional<Symbology> symbologyForFont(const QString& fontName);

// Whether a font name says that it is a barcode font: it stands for a symbology, or it says
// "barcode" or "bar code", names a barcode font family (IDAutomation) or a symbology drawn
// nowhere here (Code 93, EAN 8, UPC, 2 of 5, Codabar, PDF417, Data Matrix, ...). Such a font
// that stands for no symbology would draw its text in a stand-in font.
bool isBarcodeFontName(const QString& fontName);

// Whether a character is a C0 control character (U+0000..U+001F) or DEL: no barcode font has a
// glyph for it, and bars that held it would read back as other data than the printed text.
bool isControlCharacter(QChar c);

// The data of a barcode text "B{" + data + "}B"; nullopt when the text is not wrapped so.
std::optional<QString> barcodeData(const QString& text);

// Quiet zone kept free on each side of the bars of a linear symbol, in modules.
inline constexpr int QuietZoneModules = 10;
// Quiet zone of a matrix symbol (QR), in modules.
inline constexpr int MatrixQuietZoneModules = 4;

// Encoded bars in module units, quiet zones not included. A linear symbol has rows 0 and
// bars the whole height of the symbol; a matrix symbol has rows of square modules, and each
// bar is a run of dark modules in one row.
struct BarcodeBars {
    struct Bar {
        int start;
        int width;
        int row = 0;
    };
    int modules = 0;
    int rows = 0;
    int quietZone = QuietZoneModules;
    std::vector<Bar> bars;
};

// Encodes data exactly as given. Throws SurfaceError when the symbology cannot hold the text
// (Code 39: upper-case letters, digits, blank and - . $ / + %; Code 128 and QR: Latin-1;
// EAN-13: 12 digits, or 13 with a right check digit) or when it holds a control character,
// rather than produce bars that read as something else.
BarcodeBars encodeBarcode(Symbology symbology, const QString& data);

// Nominal module width: the same on every printer, before it is rounded to whole dots.
inline constexpr double NominalModuleMm = 0.25;

// Module width in whole device dots at a resolution: NominalModuleMm rounded, never below 2
// dots (2 at 203 dpi, 3 at 300, 6 at 600).
int dotsPerModule(double dpi);

// The module width that a symbol asks for, heightDots high: dotsPerModule(dpi) for a linear
// symbol; for a matrix symbol the widest module whose rows fit within heightDots, never below
// 2 dots.
int nominalModuleDots(const BarcodeBars& bars, double dpi, int heightDots);

// The module width for a symbol that must fit within availableDots (from its position to the
// page's right edge, quiet zones included): nominalModuleDots when it fits there, else the
// widest module of at least 2 dots that fits; nullopt when none fits.
std::optional<int> moduleDotsToFit(const BarcodeBars& bars, double dpi, int availableDots,
                                   int heightDots = 0);

// Width in dots of the whole symbol, quiet zones included.
int symbolWidthDots(const BarcodeBars& bars, int dots);
// Height in dots of the symbol's bars: heightDots for a linear symbol, its rows of modules for
// a matrix symbol.
int symbolHeightDots(const BarcodeBars& bars, int dots, int heightDots);

// Fills the bars in black with the symbol's top-left corner (the start of the left quiet zone)
// at the device pixel (left, top); bar edges fall on whole device pixels. heightDots is the
// height of a linear symbol's bars.
void drawBarcode(QPainter& painter, const BarcodeBars& bars, int left, int top, int heightDots,
                 int dots);

} // namespace kvl::render
