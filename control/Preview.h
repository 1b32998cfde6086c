#pragma once

#include "common/Export.h"

#include "render/PrintingSurface.h"

#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace kvl
{

// File formats of a label preview.
enum class PreviewFormat { Pdf, Png };

// A printing surface for Korvel::setPrintingSurface that writes every label to the file path
// instead of the printer: one page of pageMm millimetres (room for the 89 x 123 mm module
// label by default), drawn at dpi dots per inch, barcodes as real bars snapped to whole dots
// at that resolution. Each label replaces the file, whole or not at all; the copy count does
// not multiply a preview. A label that cannot be written fails with code "100" as a print
// would. Throws render::SurfaceError without a QGuiApplication (QApplication), for an empty
// path, a dpi outside 50..1200 or a page outside 0..1000 mm.
KVLLABEL_EXPORT std::unique_ptr<render::PrintingSurface>
previewSurface(const QString& path, PreviewFormat format, double dpi = 300.0,
               QSizeF pageMm = QSizeF(100.0, 130.0));

// The resolution of the default printer's default page in dots per inch (the queue named by
// PRINTER, else the system's default), so that a preview can show the label in the printer's
// own dots. Empty without a default printer, or when its page cannot be told (a queue
// without a driver description, no print scheduler).
KVLLABEL_EXPORT std::optional<double> defaultPrinterDpi();

} // namespace kvl
