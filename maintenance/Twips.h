#pragma once

#include <QtGlobal>

namespace kvl::maintenance
{

// The window is laid out in twips; at 96 dpi fifteen of them make one pixel.
inline constexpr int TwipsPerPixel = 15;

inline int toPixels(float twips)
{
    return qRound(twips / float(TwipsPerPixel));
}

inline float toTwips(int pixels)
{
    return float(pixels) * float(TwipsPerPixel);
}

} // namespace kvl::maintenance
