#include "render/Barcode.h"

#include "render/PrintingSurface.h"

#include <QPainter>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kvl::render
{

namespace
{

QString normalisedFontName(const QString& name)
{
    QString key;
    for (const QChar c : name) {
        if (c.isSpace() || c == u'-' || c == u'_')
            continue;
        key += c.toLower();
    }
    return key;
}

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool isCode39Character(QChar c)
{
    static const QString extra = QStringLiteral(" -.$/+%");
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || extra.contains(c);
}

QByteArray encodableBytes(Symbology symbology, const QString& data)
{
    for (const QChar c : data) {
        // Code 39 has no lower case: the encoder would fold it to upper case and the bars
        // would read as a different serial number.
        const bool fits =
            symbology == Symbology::Code39 ? isCode39Character(c) : c.unicode() <= 0xFF;
        if (!fits)
            throw SurfaceError(QStringLiteral("character '%1' cannot be encoded in %2")
                                   .arg(c)
                                   .arg(symbology == Symbology::Code39 ? "Code 39" : "Code 128"));
    }
    return data.toLatin1();
}

} // namespace

std::optional<Symbology> symbologyForFont(const QString& fontName)
{
    struct Entry {
        const char* key;
        Symbology symbology;
    };
    static constexpr Entry table[] = {
        {"code128", Symbology::Code128}, {"code39", Symbology::Code39},
        {"3of9", Symbology::Code39},     {"3of9barcode", Symbology::Code39},
        {"free3of9", Symbology::Code39}, {"code3of9", Symbology::Code39},
    };
    const QString key = normalisedFontName(fontName);
    for (const Entry& entry : table) {
        if (key == QLatin1String(entry.key))
            return entry.symbology;
    }
    return std::nullopt;
}

std::optional<QString> barcodeData(const QString& text)
{
    if (text.size() < 4 || !text.startsWith(u"B{") || !text.endsWith(u"}B"))
        return std::nullopt;
    return text.mid(2, text.size() - 4);
}

BarcodeBars encodeBarcode(Symbology symbology, const QString& data)
{
    if (data.isEmpty())
        throw SurfaceError(QStringLiteral("empty barcode data"));
    const QByteArray bytes = encodableBytes(symbology, data);

    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw SurfaceError(QStringLiteral("barcode encoder out of memory"));
    symbol->symbology = symbology == Symbology::Code39 ? BARCODE_CODE39 : BARCODE_CODE128;
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;

    // Any warning counts as a failure too: a symbol that the encoder had to adjust is not the
    // serial number that was asked for.
    int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                 int(bytes.size()));
    if (result == 0)
        result = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (result != 0 || !symbol->vector || symbol->width <= 0)
        throw SurfaceError(QStringLiteral("cannot encode barcode \"%1\": %2")
                               .arg(data, QString::fromLatin1(symbol->errtxt)));

    // The vector output measures in its own unit per module.
    const double unit = double(symbol->vector->width) / symbol->width;
    BarcodeBars bars;
    bars.modules = symbol->width;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next) {
        const int start = int(std::lround(rect->x / unit));
        const int width = int(std::lround(rect->width / unit));
        if (width > 0)
            bars.bars.push_back({start, width});
    }
    if (bars.bars.empty())
        throw SurfaceError(QStringLiteral("barcode \"%1\" has no bars").arg(data));
    return bars;
}

int dotsPerModule(double dpi)
{
    return std::max(2, int(std::lround(NominalModuleMm * dpi / 25.4)));
}

int symbolWidthDots(const BarcodeBars& bars, int dots)
{
    return (bars.modules + 2 * QuietZoneModules) * dots;
}

std::optional<int> moduleDotsToFit(const BarcodeBars& bars, double dpi, int availableDots)
{
    // One dot per module does not read back reliably from a thermal print.
    for (int dots = dotsPerModule(dpi); dots >= 2; --dots) {
        if (symbolWidthDots(bars, dots) <= availableDots)
            return dots;
    }
    return std::nullopt;
}

void drawBarcode(QPainter& painter, const BarcodeBars& bars, int left, int top, int heightDots,
                 int dots)
{
    const int firstBar = left + QuietZoneModules * dots;
    for (const BarcodeBars::Bar& bar : bars.bars)
        painter.fillRect(QRect(firstBar + bar.start * dots, top, bar.width * dots, heightDots),
                         Qt::black);
}

} // namespace kvl::render
