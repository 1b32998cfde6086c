#include "render/MonoRaster.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace kvl::render
{

namespace
{

constexpr int MiddleGrey = 128;

// The index of white and black in a one-bit picture: as in a PNG of one-bit grey, 0 is
// black and 1 is white.
QList<QRgb> blackAndWhite()
{
    return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
}

// One byte of a one-bit row: a 0 bit for each of up to eight pixels darker than middle grey.
uchar darkBits(const QRgb* pixels, int count)
{
    uchar byte = 0xFF;
    for (int i = 0; i < count; ++i) {
        if (qGray(pixels[i]) < MiddleGrey)
            byte &= uchar(~(0x80 >> i));
    }
    return byte;
}

} // namespace

QImage ditheredPicture(const QImage& picture, const QRect& target, const QRect& visible)
{
    if (visible.isEmpty() || picture.isNull())
        return QImage();
    // Only the visible part is made: a picture stretched far beyond the page costs no more
    // than the page.
    QImage layer(visible.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(target.translated(-visible.topLeft())), picture,
                          QRectF(picture.rect()));
    }
    QImage flat(visible.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, layer);
    }
    QImage dots = flat.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::DiffuseDither)
                      .convertToFormat(QImage::Format_ARGB32);
    if (picture.hasAlphaChannel()) {
        for (int y = 0; y < dots.height(); ++y) {
            const auto* alpha = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            auto* out = reinterpret_cast<QRgb*>(dots.scanLine(y));
            for (int x = 0; x < dots.width(); ++x) {
                if (qAlpha(alpha[x]) < MiddleGrey)
                    out[x] = 0;
            }
        }
    }
    return dots;
}

QImage oneBitPage(const QImage& page)
{
    const QImage rgb =
        page.format() == QImage::Format_RGB32 || page.format() == QImage::Format_ARGB32
            ? page
            : page.convertToFormat(QImage::Format_RGB32);
    QImage bits(rgb.size(), QImage::Format_Mono);
    if (bits.isNull())
        return bits;
    bits.setColorTable(blackAndWhite());
    bits.setDotsPerMeterX(page.dotsPerMeterX());
    bits.setDotsPerMeterY(page.dotsPerMeterY());
    const int width = rgb.width();
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = bits.scanLine(y);
        std::memset(out, 0xFF, static_cast<size_t>(bits.bytesPerLine()));
        for (int x = 0; x < width; x += 8)
            out[x >> 3] = darkBits(in + x, std::min(8, width - x));
    }
    return bits;
}

} // namespace kvl::render
