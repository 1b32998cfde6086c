#include "control/Preview.h"

#include "print/PrinterPage.h"
#include "render/QtSurface.h"

namespace kvl
{

std::unique_ptr<label::PrintingSurface> previewSurface(const QString& path, PreviewFormat format,
                                                       double dpi, QSizeF pageMm)
{
    if (format == PreviewFormat::Pdf)
        return label::QtSurface::forPdf(path, dpi, pageMm);
    return label::QtSurface::forPng(path, dpi, pageMm);
}

std::optional<double> defaultPrinterDpi()
{
    return label::defaultPrinterDpi();
}

} // namespace kvl
