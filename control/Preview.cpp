#include "control/Preview.h"

#include "print/PrinterPage.h"
#include "render/QtSurface.h"

namespace kvl
{

std::unique_ptr<render::PrintingSurface> previewSurface(const QString& path, PreviewFormat format,
                                                        double dpi, QSizeF pageMm)
{
    if (format == PreviewFormat::Pdf)
        return render::QtSurface::forPdf(path, dpi, pageMm);
    return render::QtSurface::forPng(path, dpi, pageMm);
}

std::optional<double> defaultPrinterDpi()
{
    return print::defaultPrinterDpi();
}

} // namespace kvl
