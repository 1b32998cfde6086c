/*
 * Passes settings and drawing steps to the main surface first and then, through mirror(), to the
 * mirror surface. An exception from the main surface leaves the method at once, so the mirror does
 * not get a step that the main surface refused. The only state of its own is m_mirrorOut, set by
 * the mirror's first exception and cleared by BeginDocument.
 */
#include "render/MirroredSurface.h"

#include <exception>

namespace kvl::render
{

// Keeps references to both surfaces and owns neither: they must outlive this object. onMirrorFault
// may be empty; the fault is then dropped without a report.
MirroredSurface::MirroredSurface(PrintingSurface& main, PrintingSurface& mirror,
                                 std::function<void(const QString& why)> onMirrorFault)
    : m_main(main), m_mirror(mirror), m_onFault(std::move(onMirrorFault))
{
}

// Runs step before it returns, which is why callers may capture their arguments by reference.
void MirroredSurface::mirror(const std::function<void(PrintingSurface&)>& step)
{
    if (m_mirrorOut)
        return;
    try {
        step(m_mirror);
    } catch (const std::exception& e) {
        // Set before the callback runs, so the mirror stays out even if the callback throws. An
        // exception from the callback does reach the caller.
        m_mirrorOut = true;
        if (m_onFault)
            m_onFault(QString::fromUtf8(e.what()));
    }
}

void MirroredSurface::setPrintQuality(qint16 quality)
{
    m_main.setPrintQuality(quality);
    mirror([quality](PrintingSurface& s) { s.setPrintQuality(quality); });
}

void MirroredSurface::setFontName(const QString& name)
{
    m_main.setFontName(name);
    mirror([&name](PrintingSurface& s) { s.setFontName(name); });
}

void MirroredSurface::setFontBold(bool on)
{
    m_main.setFontBold(on);
    mirror([on](PrintingSurface& s) { s.setFontBold(on); });
}

void MirroredSurface::setFontItalic(bool on)
{
    m_main.setFontItalic(on);
    mirror([on](PrintingSurface& s) { s.setFontItalic(on); });
}

void MirroredSurface::setFontStrikethru(bool on)
{
    m_main.setFontStrikethru(on);
    mirror([on](PrintingSurface& s) { s.setFontStrikethru(on); });
}

void MirroredSurface::setFontUnderline(bool on)
{
    m_main.setFontUnderline(on);
    mirror([on](PrintingSurface& s) { s.setFontUnderline(on); });
}

void MirroredSurface::setFillColor(qint32 colour)
{
    m_main.setFillColor(colour);
    mirror([colour](PrintingSurface& s) { s.setFillColor(colour); });
}

void MirroredSurface::BeginDocument()
{
    m_main.BeginDocument();
    // Cleared only once the main surface has begun, and before the mirror's own BeginDocument,
    // which would otherwise be skipped after a fault in the last document.
    m_mirrorOut = false;
    mirror([](PrintingSurface& s) { s.BeginDocument(); });
}

void MirroredSurface::PrintText(const QString& text)
{
    m_main.PrintText(text);
    mirror([&text](PrintingSurface& s) { s.PrintText(text); });
}

void MirroredSurface::PrintNumber(qint16 number)
{
    m_main.PrintNumber(number);
    mirror([number](PrintingSurface& s) { s.PrintNumber(number); });
}

Picture MirroredSurface::LoadImageFile(const QString& path)
{
    // Loaded once: the mirror draws the very picture the label has.
    return m_main.LoadImageFile(path);
}

void MirroredSurface::EndDocument()
{
    m_main.EndDocument();
    mirror([](PrintingSurface& s) { s.EndDocument(); });
}

void MirroredSurface::doSetCopies(qint16 copies)
{
    // Calls the public setter on both surfaces, as the other doSet methods here do, not their
    // doSetCopies.
    m_main.setCopies(copies);
    mirror([copies](PrintingSurface& s) { s.setCopies(copies); });
}

void MirroredSurface::doSetDrawWidth(qint16 pixels)
{
    m_main.setDrawWidth(pixels);
    mirror([pixels](PrintingSurface& s) { s.setDrawWidth(pixels); });
}

void MirroredSurface::doSetFontSize(float points)
{
    m_main.setFontSize(points);
    mirror([points](PrintingSurface& s) { s.setFontSize(points); });
}

void MirroredSurface::doSetCurrentX(float twips)
{
    m_main.setCurrentX(twips);
    mirror([twips](PrintingSurface& s) { s.setCurrentX(twips); });
}

void MirroredSurface::doSetCurrentY(float twips)
{
    m_main.setCurrentY(twips);
    mirror([twips](PrintingSurface& s) { s.setCurrentY(twips); });
}

void MirroredSurface::doDrawLine(float x1, float y1, float x2, float y2, qint32 colour)
{
    m_main.DrawLine(x1, y1, x2, y2, colour);
    mirror([=](PrintingSurface& s) { s.DrawLine(x1, y1, x2, y2, colour); });
}

void MirroredSurface::doDrawPicture(const Picture& picture, float x, float y, float width,
                                    float height)
{
    // DrawPicture takes the size as text. Nine significant digits are enough to get the same float
    // back: 0.1f is written "0.100000001". Both surfaces get the same strings, and so the same
    // size.
    const QString w = QString::number(width, 'g', 9);
    const QString h = QString::number(height, 'g', 9);
    m_main.DrawPicture(picture, x, y, w, h);
    mirror([&](PrintingSurface& s) { s.DrawPicture(picture, x, y, w, h); });
}

} // namespace kvl::render
