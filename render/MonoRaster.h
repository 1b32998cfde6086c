#pragma once

#include <QImage>
#include <QRect>

namespace kvl::render
{

// The part `visible` (device pixels, within target) of a picture stretched over target, as a
// label printer prints it: black and white dots, grey tones and colours by error diffusion
// over white. Where the picture is mostly transparent the result is transparent too, so that
// what lies below shows as it would under the picture itself. Returns an ARGB32 image of
// visible's size, or a null image when visible is empty.
QImage ditheredPicture(const QImage& picture, const QRect& target, const QRect& visible);

// A painted page as black and white dots: every pixel darker than middle grey is black.
// Returns a one-bit image with the page's resolution.
QImage oneBitPage(const QImage& page);

} // namespace kvl::render
