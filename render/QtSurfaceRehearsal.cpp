// The rehearsal of QtSurface: a document painted as its target would paint it, onto nothing
// that is kept.

#include "render/QtSurface.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace kvl::render
{

std::unique_ptr<PrintingSurface> QtSurface::rehearsal() const
{
    switch (m_target) {
    case Target::Pdf: {
        // The PDF writer takes whole dots per inch (writePdf).
        const double dpi = double(std::lround(m_dpi));
        return rehearsalAs({dpi, int(std::lround(m_pageMm.width() / 25.4 * dpi)),
                            int(std::lround(m_pageMm.height() / 25.4 * dpi)), false});
    }
    case Target::Png:
        return rehearsalAs({m_dpi, int(std::lround(m_pageMm.width() / 25.4 * m_dpi)),
                            int(std::lround(m_pageMm.height() / 25.4 * m_dpi)), true});
    case Target::DefaultPrinter:
        break;
    }
    return nullptr;
}

std::unique_ptr<PrintingSurface> QtSurface::rehearsalAs(const DeviceForm& form) const
{
    auto stage =
        std::make_unique<QtSurface>(Target::Png, QStringLiteral("rehearsal"), form.dpi, m_pageMm);
    stage->m_rehearsal = form;
    return stage;
}

void QtSurface::paintRehearsal() const
{
    // Fonts are made for the device's resolution, so a picture of a single dot at that
    // resolution prepares what the page needs; what falls outside it is not rasterised.
    QImage image(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(m_rehearsal->dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter;
    if (!painter.begin(&image))
        throw SurfaceError(QStringLiteral("cannot paint the rehearsal"));
    painter.setRenderHint(QPainter::TextAntialiasing, !m_rehearsal->oneBit);
    const Device device{painter, m_rehearsal->dpi, m_rehearsal->pageWidth, m_rehearsal->pageHeight,
                        m_rehearsal->oneBit};
    // The checks prepare their own answers (the glyphs of each font); a stand-in text that
    // reaches off the page is no fault of the layout, so the rehearsal paints on regardless.
    try {
        checkSteps(device);
    } catch (const SurfaceError&) {
    }
    drawSteps(device);
    painter.end();
}

} // namespace kvl::render
