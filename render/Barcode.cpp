/*
 * Finds the symbology that a layout's name or barcode font stands for, encodes data with zint into
 * runs of whole modules, and paints those runs as black rectangles on whole device pixels. Names
 * are first cut into lower-case words, which the lookups compare singly or joined. encodeBarcode
 * checks the data before zint gets it and throws SurfaceError rather than return an adjusted
 * symbol. Rows 0 in BarcodeBars marks a linear symbol, and the size functions and drawBarcode
 * branch on it. The same dots per module must go to the size functions and to drawBarcode, or the
 * measured size is not the drawn one.
 */
#include "render/Barcode.h"

#include "render/PrintingSurface.h"

#include <QPainter>
#include <QStringList>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace kvl::render
{

namespace
{

// The words of a name in lower case: runs of letters and runs of digits, so that "Code128bWin"
// has the words "code", "128" and "bwin", and "IDAutomationHC39M" has "39".
QStringList nameWords(const QString& name)
{
    QStringList words;
    QString word;
    bool digits = false;
    for (const QChar c : name) {
        const bool digit = c >= u'0' && c <= u'9';
        if (!digit && !c.isLetter()) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
            continue;
        }
        // A change between letters and digits ends a word without any separator: "EAN13" gives
        // "ean" and "13". The test on word keeps the first character, or the first after a
        // separator, from being compared with a stale digits flag.
        if (!word.isEmpty() && digit != digits) {
            words.append(word);
            word.clear();
        }
        digits = digit;
        word += c.toLower();
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// Matches inside words too, so it suits only parts long or distinctive enough not to turn up in
// the name of a text font; hasAnyWord is for the short ones.
bool containsAny(const QString& text, std::initializer_list<const char*> parts)
{
    return std::any_of(parts.begin(), parts.end(),
                       [&](const char* part) { return text.contains(QLatin1String(part)); });
}

bool hasAnyWord(const QStringList& words, std::initializer_list<const char*> wanted)
{
    return std::any_of(wanted.begin(), wanted.end(),
                       [&](const char* w) { return words.contains(QLatin1String(w)); });
}

// A character as a reason shows it: control characters by name or code.
QString shownCharacter(QChar c)
{
    switch (c.unicode()) {
    case '\r':
        return QStringLiteral("CR");
    case '\n':
        return QStringLiteral("LF");
    case '\t':
        return QStringLiteral("TAB");
    case 0x7F:
        return QStringLiteral("DEL");
    default:
        break;
    }
    // Padded to four hex digits: the escape character 0x1B is shown as "U+001B".
    if (isControlCharacter(c))
        return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("'%1'").arg(c);
}

// Data as a reason quotes it, control characters written as \r, \n or \xNN.
QString shownData(const QString& data)
{
    QString shown;
    for (const QChar c : data) {
        if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (isControlCharacter(c))
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// A zint symbol owns further memory, such as its vector output, so it has to be released by zint's
// own function and not by delete.
struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool isCode39Character(QChar c)
{
    static const QString extra = QStringLiteral(" -.$/+%");
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || extra.contains(c);
}

QString displayName(Symbology symbology)
{
    switch (symbology) {
    case Symbology::Code128:
        return QStringLiteral("Code 128");
    case Symbology::Code39:
        return QStringLiteral("Code 39");
    case Symbology::EAN13:
        return QStringLiteral("EAN-13");
    case Symbology::QR:
        return QStringLiteral("QR");
    }
    return QString();
}

int zintSymbology(Symbology symbology)
{
    switch (symbology) {
    case Symbology::Code128:
        return BARCODE_CODE128;
    case Symbology::Code39:
        return BARCODE_CODE39;
    case Symbology::EAN13:
        // EANX stands for a family of EAN lengths, and zint goes by the number of digits.
        // encodableBytes lets only 12 or 13 digits through, so that no shorter EAN comes out.
        return BARCODE_EANX;
    case Symbology::QR:
        return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

bool fits(Symbology symbology, QChar c)
{
    switch (symbology) {
    case Symbology::Code39:
        // Code 39 has no lower case: the encoder would fold it to upper case and the bars
        // would read as a different serial number.
        return isCode39Character(c);
    case Symbology::EAN13:
        return c >= u'0' && c <= u'9';
    case Symbology::Code128:
    case Symbology::QR:
        break;
    }
    // The limit is Latin-1 because encodableBytes ends in toLatin1(), which cannot hold anything
    // above U+00FF. A Hangul syllable such as U+AC00 is refused here instead of being replaced by
    // another character.
    return c.unicode() <= 0xFF;
}

// Checks every character before converting, so the result has one byte for each character. The
// control character test comes before fits(), which would let a line end pass for Code 128 and QR.
// Positions in the message count from 1.
QByteArray encodableBytes(Symbology symbology, const QString& data)
{
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QChar c = data.at(i);
        // A scan's line end or any other control character would be bars that read back as
        // other data than the text printed beside them.
        if (isControlCharacter(c))
            throw SurfaceError(QStringLiteral("barcode \"%1\" holds the control character %2 "
                                              "at position %3; bars carry printable text only")
                                   .arg(shownData(data), shownCharacter(c))
                                   .arg(i + 1));
        if (!fits(symbology, c))
            throw SurfaceError(QStringLiteral("character %1 cannot be encoded in %2")
                                   .arg(shownCharacter(c), displayName(symbology)));
    }
    // EAN-13 carries exactly 12 digits and its check digit.
    if (symbology == Symbology::EAN13 && data.size() != 12 && data.size() != 13)
        throw SurfaceError(QStringLiteral("barcode \"%1\" has %2 digits; EAN-13 takes 12, or 13 "
                                          "with the check digit")
                               .arg(data)
                               .arg(data.size()));
    return data.toLatin1();
}

} // namespace

QString symbologyName(Symbology symbology)
{
    switch (symbology) {
    case Symbology::Code128:
        return QStringLiteral("Code128");
    case Symbology::Code39:
        return QStringLiteral("Code39");
    case Symbology::EAN13:
        return QStringLiteral("EAN13");
    case Symbology::QR:
        return QStringLiteral("QR");
    }
    return QString();
}

QString symbologyNames()
{
    return QStringLiteral("Code128, Code39, EAN13 or QR");
}

std::optional<Symbology> symbologyNamed(const QString& name)
{
    // Joining the words drops the separators, so "code 128" and "Code-128" both become "code128".
    // The whole key must match: "Code128bWin" is a font name and gives nullopt here, though
    // symbologyForFont accepts it.
    const QString key = nameWords(name).join(QString());
    if (key == u"code128")
        return Symbology::Code128;
    if (key == u"code39")
        return Symbology::Code39;
    if (key == u"ean13")
        return Symbology::EAN13;
    if (key == u"qr" || key == u"qrcode")
        return Symbology::QR;
    return std::nullopt;
}

std::optional<Symbology> symbologyForFont(const QString& fontName)
{
    // Words, not parts of words: "Ocean Sans" is a text font, "EAN-13" and "Code128bWin" are
    // barcode fonts.
    const QStringList words = nameWords(fontName);
    // The joined key finds names that the word split takes apart or leaves in one piece: "3 of 9"
    // becomes "3of9", and "IDAutomationUPCEAN" is a single word that holds "upcean". EAN 8 is
    // ruled out by its key, as its word "ean" alone would pass for EAN-13.
    const QString key = words.join(QString());
    if (words.contains(u"128"))
        return Symbology::Code128;
    if (words.contains(u"39") || key.contains(u"3of9"))
        return Symbology::Code39;
    if ((words.contains(u"ean") || containsAny(key, {"ean13", "upcean"})) && !key.contains(u"ean8"))
        return Symbology::EAN13;
    if (words.contains(u"qr") || key.contains(u"qrcode"))
        return Symbology::QR;
    return std::nullopt;
}

bool isBarcodeFontName(const QString& fontName)
{
    if (symbologyForFont(fontName))
        return true;
    // Only names without a drawable symbology get here. The key also catches spaced spellings,
    // "Bar Code" as "barcode". Short names such as "itf" and "msi" must be whole words, since
    // those letters can occur inside an ordinary font name.
    const QStringList words = nameWords(fontName);
    const QString key = words.join(QString());
    return containsAny(key, {"barcode", "idautomation", "code93", "code11", "2of5", "codabar",
                             "pdf417", "datamatrix", "aztec", "maxicode", "postnet", "ean8",
                             "databar", "plessey"}) ||
           hasAnyWord(words, {"upc", "upca", "upce", "itf", "msi"});
}

bool isControlCharacter(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

std::optional<QString> barcodeData(const QString& text)
{
    if (text.size() < 4 || !text.startsWith(u"B{") || !text.endsWith(u"}B"))
        return std::nullopt;
    // Takes off two characters at each end: "B{123}B" has 7 characters, so 3 are taken from index
    // 2. "B{}B" gives an empty string, not nullopt, and encodeBarcode then refuses it.
    return text.mid(2, text.size() - 4);
}

BarcodeBars encodeBarcode(Symbology symbology, const QString& data)
{
    if (data.isEmpty())
        throw SurfaceError(QStringLiteral("empty barcode data"));
    const QByteArray bytes = encodableBytes(symbology, data);

    // The unique_ptr frees the symbol on every way out, including the throws below. Those copy
    // errtxt into their message while the symbol still exists.
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw SurfaceError(QStringLiteral("barcode encoder out of memory"));
    symbol->symbology = zintSymbology(symbology);
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    // The quiet zones are the drawing's own (BarcodeBars::quietZone).
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;

    // Any warning counts as a failure too: a symbol that the encoder had to adjust is not the
    // serial number that was asked for.
    int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                 int(bytes.size()));
    // The vector output is built from the encoded symbol, so it is asked for only after encoding
    // gave 0. The argument 0 means no rotation.
    if (result == 0)
        result = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (result != 0 || !symbol->vector || symbol->width <= 0)
        throw SurfaceError(QStringLiteral("cannot encode barcode \"%1\": %2")
                               .arg(data, QString::fromLatin1(symbol->errtxt)));

    // The vector output measures in its own unit per module.
    const double unit = double(symbol->vector->width) / symbol->width;
    // From here on everything is in whole modules. With 2 units per module, a rectangle at x 6
    // that is 4 wide becomes start 3, width 2; rounding removes the small errors of the
    // floating-point coordinates.
    BarcodeBars bars;
    bars.modules = symbol->width;
    const bool matrix = symbology == Symbology::QR;
    if (matrix) {
        bars.rows = symbol->rows;
        bars.quietZone = MatrixQuietZoneModules;
    }
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next) {
        const int start = int(std::lround(rect->x / unit));
        const int width = int(std::lround(rect->width / unit));
        if (width <= 0)
            continue;
        if (!matrix) {
            // Bars of one height: guard bars that reach lower make no other reading.
            bars.bars.push_back({start, width});
            continue;
        }
        const int top = int(std::lround(rect->y / unit));
        const int height = int(std::lround(rect->height / unit));
        // A rectangle that spans several rows is split into one run per row, as Bar has no height:
        // top 0 and height 3 give the same run in rows 0, 1 and 2.
        for (int row = top; row < top + height; ++row)
            bars.bars.push_back({start, width, row});
    }
    if (bars.bars.empty())
        throw SurfaceError(QStringLiteral("barcode \"%1\" has no bars").arg(data));
    return bars;
}

int dotsPerModule(double dpi)
{
    // Millimetres to dots at 25.4 mm per inch: at 300 dpi, 0.25 * 300 / 25.4 = 2.95, rounded to 3.
    // At 150 dpi the result 1.48 rounds to 1 and is raised to 2.
    return std::max(2, int(std::lround(NominalModuleMm * dpi / 25.4)));
}

int nominalModuleDots(const BarcodeBars& bars, double dpi, int heightDots)
{
    if (bars.rows == 0)
        return dotsPerModule(dpi);
    // The division rounds down so that the rows and both quiet zones stay within the height: 21
    // rows and 2 * 4 quiet modules make 29, and 200 / 29 gives 6 dots, 174 in all. Below 58 dots
    // the minimum of 2 wins and the symbol is higher than heightDots.
    return std::max(2, heightDots / (bars.rows + 2 * bars.quietZone));
}

int symbolWidthDots(const BarcodeBars& bars, int dots)
{
    return (bars.modules + 2 * bars.quietZone) * dots;
}

int symbolHeightDots(const BarcodeBars& bars, int dots, int heightDots)
{
    if (bars.rows == 0)
        return heightDots;
    return (bars.rows + 2 * bars.quietZone) * dots;
}

std::optional<int> moduleDotsToFit(const BarcodeBars& bars, double dpi, int availableDots,
                                   int heightDots)
{
    // One dot per module does not read back reliably from a thermal print.
    for (int dots = nominalModuleDots(bars, dpi, heightDots); dots >= 2; --dots) {
        // Goes down from the nominal width, so the first that fits is the widest allowed. A linear
        // symbol of 101 modules has 121 with its quiet zones: at 300 dpi it needs 363 dots with 3
        // per module, and in 300 available dots it gets 2, which need 242.
        if (symbolWidthDots(bars, dots) <= availableDots)
            return dots;
    }
    return std::nullopt;
}

void drawBarcode(QPainter& painter, const BarcodeBars& bars, int left, int top, int heightDots,
                 int dots)
{
    // The bars start after the left quiet zone: with left 100, quietZone 10 and 2 dots, firstBar
    // is 120, and a bar with start 3 and width 2 covers 4 pixels from 126. Quiet zones are not
    // painted, so the background there must already be light.
    const int firstBar = left + bars.quietZone * dots;
    if (bars.rows == 0) {
        for (const BarcodeBars::Bar& bar : bars.bars)
            painter.fillRect(QRect(firstBar + bar.start * dots, top, bar.width * dots, heightDots),
                             Qt::black);
        return;
    }
    // A matrix symbol keeps its quiet zone above and below too.
    const int firstRow = top + bars.quietZone * dots;
    // Each run is one module high, so runs in neighbouring rows meet without a gap.
    for (const BarcodeBars::Bar& bar : bars.bars)
        painter.fillRect(
            QRect(firstBar + bar.start * dots, firstRow + bar.row * dots, bar.width * dots, dots),
            Qt::black);
}

} // namespace kvl::render
