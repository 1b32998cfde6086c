/*
 * Sets the page size and resolution for drawing a label, then crops the drawn page to the bounding
 * box of its ink.
 */
#include "LabelPicture.h"

#include "control/Preview.h"

#include <algorithm>

namespace kvl::tools
{

QSizeF labelPicturePage()
{
    return QSizeF(152.4, 203.2);
}

double labelPictureDpi()
{
    return std::clamp(defaultPrinterDpi().value_or(203.0), 100.0, 300.0);
}

QImage labelInk(const QImage& page)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The mask ignores the alpha byte; a near-white pixel still counts as ink.
            if ((line[x] & 0xffffff) == 0xffffff)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // right stays -1 when no pixel had ink, so there is no box to cut.
    if (right < 0)
        return image;
    const int margin = 4;
    // Ink at x = 2 would put the left edge at -2; clipping keeps copy() from adding black pixels
    // outside the image.
    return image.copy(QRect(QPoint(left, top), QPoint(right, bottom))
                          .adjusted(-margin, -margin, margin, margin)
                          .intersected(image.rect()));
}

} // namespace kvl::tools
