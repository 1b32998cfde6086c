#include "render/TextGlyphs.h"

#include "render/PrintingSurface.h"
#include "render/StockFit.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QRawFont>
#include <QStringView>
#include <QTextLayout>

namespace kvl::render
{

namespace
{

// One line laid out as drawText lays it out: no wrapping, origin (0,0).
QTextLine layOut(QTextLayout& layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line;
}

// Whether font resolves to a font file at all: where none matches (no font installed, or a
// platform without fonts), Qt stands in a face of its own with no name, which draws every
// character as an empty box under a glyph index that looks valid.
bool isRealFont(const QFont& font)
{
    return !QFontInfo(font).family().isEmpty();
}

bool mayBeInvisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return QChar::isSpace(c);
    }
}

// Whether Qt draws c in font with a real glyph, after its own fallback to other fonts.
bool drawsCharacter(const QFont& font, char32_t c)
{
    if (!isRealFont(font))
        return false;
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    const QTextLine line = layOut(layout);
    if (!line.isValid())
        return false;
    bool drawn = false;
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (!raw.isValid() || !raw.supportsCharacter(c))
            return false;
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                return false;
        }
        drawn = drawn || !run.glyphIndexes().isEmpty();
    }
    return drawn;
}

QString fontKey(const QFont& font)
{
    return font.families().join(u',') + u'|' + QString::number(font.weight()) + u'|' +
           QString::number(int(font.style()));
}

} // namespace

QRectF textLineInk(const QString& text, const QFont& font, QPaintDevice* device,
                   QPointF baselineStart)
{
    // A label repeats its fixed texts on every copy: their ink, measured once per font, kind of
    // device and resolution, is moved to each place. Texts that change with every module
    // (serial numbers, dates) would grow the store without end, so it starts afresh when full.
    static QHash<QString, QRectF> known;
    constexpr qsizetype MaxKnown = 4096;
    const QString key = font.key() + u'|' + QString::number(device ? device->devType() : 0) + u'|' +
                        QString::number(device ? device->logicalDpiY() : 0) + u'|' + text;
    if (const auto found = known.constFind(key); found != known.constEnd())
        return found->translated(baselineStart);

    QTextLayout layout(text, font, device);
    const QTextLine line = layOut(layout);
    QRectF ink;
    if (line.isValid()) {
        // The glyph positions of the laid-out line sit on its own baseline.
        const QPointF offset(0.0, -(line.y() + line.ascent()));
        for (const QGlyphRun& run : line.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                const QRectF box = raw.boundingRect(glyphs.at(i));
                if (!box.isEmpty())
                    ink |= box.translated(positions.at(i) + offset);
            }
        }
        if (font.underline() || font.strikeOut()) {
            // The bars run under the marks, trailing blanks left out.
            const QFontMetricsF metrics(font, device);
            const double width = line.naturalTextWidth();
            const double thickness = std::max(1.0, metrics.lineWidth());
            if (font.underline())
                ink |= QRectF(0.0, metrics.underlinePos(), width, thickness);
            if (font.strikeOut())
                ink |= QRectF(0.0, -metrics.strikeOutPos(), width, thickness);
        }
    }
    if (known.size() >= MaxKnown)
        known.clear();
    known.insert(key, ink);
    return ink.translated(baselineStart);
}

void requireGlyphs(const QString& text, const QFont& font, const QString& fontAsked)
{
    // The surface draws from one thread: the answers are the process's own.
    static QHash<QPair<QString, char32_t>, bool> drawable;
    const QString key = fontKey(font);
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (mayBeInvisible(c))
            continue;
        auto known = drawable.constFind({key, c});
        if (known == drawable.constEnd())
            known = drawable.insert({key, c}, drawsCharacter(font, c));
        if (*known)
            continue;
        throw SurfaceError(
            QStringLiteral("%1 has the character \"%2\" (U+%3), which no installed font can draw "
                           "(font \"%4\" asked for)")
                .arg(textItemName(text), QString::fromUcs4(&c, 1),
                     QStringLiteral("%1").arg(quint32(c), 4, 16, QLatin1Char('0')).toUpper(),
                     fontAsked.isEmpty() ? font.family() : fontAsked));
    }
}

} // namespace kvl::render
