/*
 * Checks the arguments of the non-virtual setters and drawing calls in one place and passes them
 * on to the matching do... member, which a concrete surface implements. A refused value throws
 * SurfaceError before that member runs, so the surface keeps the state it had. DrawPicture also
 * turns its width and height texts into numbers, so a surface receives plain floats in twips.
 */
#include "render/PrintingSurface.h"

#include "common/ValueText.h"

#include <cmath>

namespace kvl::render
{

namespace
{

void requireFinite(float value, const char* what)
{
    if (!std::isfinite(value))
        throw SurfaceError(QStringLiteral("%1 is not a finite number").arg(QLatin1String(what)));
}

} // namespace

PrintingSurface::~PrintingSurface() = default;

void PrintingSurface::setCopies(qint16 copies)
{
    if (copies < 1)
        throw SurfaceError(QStringLiteral("copy count %1 is below 1").arg(copies));
    doSetCopies(copies);
}

void PrintingSurface::setDrawWidth(qint16 pixels)
{
    if (pixels < 1)
        throw SurfaceError(QStringLiteral("line width %1 is below 1").arg(pixels));
    doSetDrawWidth(pixels);
}

void PrintingSurface::setFontSize(float points)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too: 2160 passes, 0 and 2160.5 do not.
    if (!(points > 0.0f && points <= MaxFontPoints))
        throw SurfaceError(
            QStringLiteral("font size %1 is outside 0..%2 points").arg(points).arg(MaxFontPoints));
    doSetFontSize(points);
}

void PrintingSurface::setCurrentX(float twips)
{
    requireFinite(twips, "CurrentX");
    doSetCurrentX(twips);
}

void PrintingSurface::setCurrentY(float twips)
{
    requireFinite(twips, "CurrentY");
    doSetCurrentY(twips);
}

void PrintingSurface::DrawLine(float x1, float y1, float x2, float y2, qint32 colour)
{
    for (const float v : {x1, y1, x2, y2})
        requireFinite(v, "line coordinate");
    doDrawLine(x1, y1, x2, y2, colour);
}

void PrintingSurface::DrawPicture(const Picture& picture, float x, float y, const QString& width,
                                  const QString& height)
{
    requireFinite(x, "picture position");
    requireFinite(y, "picture position");
    // The sizes are read before the image is looked at, so a bad size text is what gets reported
    // when the picture is empty as well.
    const float w = pictureTwips(width);
    const float h = pictureTwips(height);
    if (picture.image.isNull())
        throw SurfaceError(QStringLiteral("no picture to draw"));
    doDrawPicture(picture, x, y, w, h);
}

float PrintingSurface::pictureTwips(const QString& text)
{
    const std::optional<float> twips = toSingle(text);
    if (!twips)
        throw SurfaceError(QStringLiteral("\"%1\" is not a size in twips").arg(text));
    if (*twips < 0.0f)
        throw SurfaceError(QStringLiteral("negative picture size %1").arg(text));
    return *twips;
}

} // namespace kvl::render
