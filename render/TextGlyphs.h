#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPaintDevice;

namespace kvl::render
{

// The ink of one line of text as QPainter::drawText(baselineStart, line) puts it on device, in
// device pixels: the union of its glyphs' boxes, with Qt's own font fallback, and the
// underline and strikeout bars when the font has them. Blanks have no ink, so a text that ends
// in a blank (a printed number) reaches only as far as its last mark. Empty when nothing is
// drawn. The ink of a text is measured once per font, kind of device and resolution, and kept
// (up to some thousand texts) for the life of the process.
QRectF textLineInk(const QString& line, const QFont& font, QPaintDevice* device,
                   QPointF baselineStart);

// Throws SurfaceError when a character of text (not a blank or a control character) is one
// that neither font nor any font Qt falls back to can draw, so that it would print as an empty
// box or not at all. The reason names the character and its code, the text and fontAsked.
// Answers are kept per font and character for the life of the process.
void requireGlyphs(const QString& text, const QFont& font, const QString& fontAsked);

} // namespace kvl::render
