/*
 * Turns each call into a text line and hands it to enter(), which throws before anything is stored
 * if the call has to fail. After that a setting goes into m_state, while a drawing goes into
 * m_drawings with a copy of that state. BeginDocument() starts an empty list of drawings and
 * EndDocument() files it under m_ended.
 */
#include "tests/support/RecordingSurface.h"

#include "render/PictureFile.h"

#include <charconv>

namespace kvl::label
{

namespace
{

QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// std::to_chars ignores the locale and picks the shorter of fixed and exponent form, so 100 gives
// "100" but 100000 gives "1e+05". It writes no terminating zero, hence the length from result.ptr.
QString RecordingSurface::formatNumber(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// The armed failure is tested before the document check, and both before the log, so a refused
// call leaves no line. An empty prefix means that no failure is armed.
void RecordingSurface::enter(const QString& line, bool needsDocument)
{
    if (!m_failPrefix.isEmpty() && line.startsWith(m_failPrefix)) {
        // Cleared before the throw, so that a repeat of the same call goes through.
        m_failPrefix.clear();
        throw render::SurfaceError(QStringLiteral("recording surface told to fail: ") + line);
    }
    if (needsDocument && !m_open)
        throw render::SurfaceError(QStringLiteral("no document for ") + line);
    m_log.append(line);
}

void RecordingSurface::draw(const QString& line, const QRectF& area)
{
    enter(line, true);
    // The state is copied, so settings changed later do not alter drawings already made.
    m_drawings.append({line, m_state, area});
}

void RecordingSurface::doSetCopies(qint16 copies)
{
    enter(QStringLiteral("Copies=%1").arg(copies));
    m_state.copies = copies;
}

void RecordingSurface::setPrintQuality(qint16 quality)
{
    enter(QStringLiteral("PrintQuality=%1").arg(quality));
    m_state.printQuality = quality;
}

void RecordingSurface::doSetDrawWidth(qint16 pixels)
{
    enter(QStringLiteral("DrawWidth=%1").arg(pixels));
    m_state.drawWidth = pixels;
}

void RecordingSurface::setFontName(const QString& name)
{
    enter(QStringLiteral("FontName=") + name);
    m_state.fontName = name;
}

void RecordingSurface::doSetFontSize(float points)
{
    enter(QStringLiteral("FontSize=") + formatNumber(points));
    m_state.fontSize = points;
}

void RecordingSurface::setFontBold(bool on)
{
    enter(QStringLiteral("FontBold=") + boolText(on));
    m_state.fontBold = on;
}

void RecordingSurface::setFontItalic(bool on)
{
    enter(QStringLiteral("FontItalic=") + boolText(on));
    m_state.fontItalic = on;
}

void RecordingSurface::setFontStrikethru(bool on)
{
    enter(QStringLiteral("FontStrikethru=") + boolText(on));
    m_state.fontStrikethru = on;
}

void RecordingSurface::setFontUnderline(bool on)
{
    enter(QStringLiteral("FontUnderline=") + boolText(on));
    m_state.fontUnderline = on;
}

void RecordingSurface::setFillColor(qint32 colour)
{
    enter(QStringLiteral("FillColor=%1").arg(colour));
    m_state.fillColor = colour;
}

void RecordingSurface::doSetCurrentX(float twips)
{
    enter(QStringLiteral("CurrentX=") + formatNumber(twips));
    m_state.currentX = twips;
}

void RecordingSurface::doSetCurrentY(float twips)
{
    enter(QStringLiteral("CurrentY=") + formatNumber(twips));
    m_state.currentY = twips;
}

// A document still open is counted and its drawings are lost without reaching m_ended. Settings
// carry over into the new document. The list is cleared here rather than in EndDocument(), which
// keeps the last document readable through drawings().
void RecordingSurface::BeginDocument()
{
    enter(QStringLiteral("BeginDocument"));
    if (m_open)
        ++m_discarded;
    m_open = true;
    m_drawings.clear();
}

void RecordingSurface::doDrawLine(float x1, float y1, float x2, float y2, qint32 colour)
{
    // The area keeps the direction of the line: from x 100 to 5170 its width is 5070, and drawn
    // the other way it is -5070.
    draw(QStringLiteral("DrawLine=%1,%2,%3,%4,%5")
             .arg(formatNumber(x1), formatNumber(y1), formatNumber(x2), formatNumber(y2))
             .arg(colour),
         QRectF(QPointF(x1, y1), QPointF(x2, y2)));
}

// Printing does not advance CurrentX or CurrentY, so two texts without a new position between them
// record the same area.
void RecordingSurface::PrintText(const QString& text)
{
    draw(QStringLiteral("PrintText=") + text, QRectF(m_state.currentX, m_state.currentY, 0, 0));
}

void RecordingSurface::PrintNumber(qint16 number)
{
    draw(QStringLiteral("PrintNumber=%1").arg(number),
         QRectF(m_state.currentX, m_state.currentY, 0, 0));
}

render::Picture RecordingSurface::LoadImageFile(const QString& path)
{
    // Logged before the file is read, so the line remains even if reading throws.
    enter(QStringLiteral("LoadImageFile=") + path);
    return render::Picture{render::readPictureFile(path), path};
}

void RecordingSurface::doDrawPicture(const render::Picture& picture, float x, float y, float width,
                                     float height)
{
    // A single arg() call fills all five places in one pass, so a path that contains "%2" stays
    // intact.
    draw(QStringLiteral("DrawPicture=%1,%2,%3,%4,%5")
             .arg(picture.path, formatNumber(x), formatNumber(y), formatNumber(width),
                  formatNumber(height)),
         QRectF(x, y, width, height));
}

void RecordingSurface::EndDocument()
{
    enter(QStringLiteral("EndDocument"), true);
    m_open = false;
    // The copy count is taken at the end, so a value set in the middle of the document counts.
    m_ended.append({m_drawings, m_state.copies});
}

} // namespace kvl::label
