#pragma once

// Drawings on the PNG preview surface, read back as pixels: for the tests of the QPainter
// surface that look at what a label shows.
#include "render/QtSurface.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <functional>

namespace kvl::test
{

inline bool isDark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// Bounding box of the dark pixels of an image (empty when there are none).
inline QRect darkBounds(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (isDark(line[x]))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Draws one document on a PNG preview at path (a file left there before is removed first) and
// reads the page back as RGB32.
inline QImage renderPng(const QString& path, const std::function<void(render::QtSurface&)>& draw,
                        double dpi)
{
    QFile::remove(path);
    auto surface = render::QtSurface::forPng(path, dpi);
    surface->BeginDocument();
    draw(*surface);
    surface->EndDocument();
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

} // namespace kvl::test
