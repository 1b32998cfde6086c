#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace kvl::print
{

struct QueueState;
struct RasterHeader;

// The page that a print queue prints on by default: its label stock and resolution, as its
// driver description (PPD) and the user's saved options (lpoptions) set them.
struct PrinterPage {
    QString queue;
    QString makeAndModel;
    // The default media, e.g. "w288h432" or "Custom.100x130mm", and its size in points.
    QString media;
    QSizeF pagePoints;
    // The printable area in points, from the page's top-left corner, y downwards.
    QRectF printablePoints;
    double dpiX = 0.0;
    double dpiY = 0.0;
    // The queue's driver turns a 1-bit CUPS raster into the printer's language without any
    // other conversion: the label can go as the printer's own dots.
    bool bilevelRasterDriver = false;
    // The raster header the driver expects for this page (set with bilevelRasterDriver).
    std::shared_ptr<const RasterHeader> rasterHeader;

    // Size of the printable area in whole dots.
    int widthDots() const;
    int heightDots() const;
};

// The default page of a queue. A description that names no resolution (PostScript, Foomatic)
// gives the page the resolution the scheduler reports for the queue, else a nominal 300 dpi:
// such a queue takes the label as a PDF, and the resolution only rounds its sizes to dots.
// Throws SurfaceError when there is no such queue, when it has no driver description (a raw
// queue, which would print the label's file bytes as they are) or the scheduler does not
// answer.
PrinterPage printerPage(const QString& queue);
// The same for a queue whose state and options were just asked (requireDefaultQueue,
// requireQueue).
PrinterPage printerPage(const QueueState& queue);

// The page described by a PPD file and options (name=value pairs that override its
// defaults, as lpoptions saves them), at a nominal 300 dpi when the file names no resolution.
// Throws SurfaceError for a file that is not a PPD or names no usable page.
PrinterPage printerPageFromPpd(const QString& queue, const QString& ppdPath,
                               const QList<std::pair<QString, QString>>& options);

// The resolution of the default printer's default page in dots per inch, nullopt without a
// default printer or when its page cannot be told (a raw queue, no scheduler).
std::optional<double> defaultPrinterDpi();

// How often this process has parsed a queue's driver description: for tests and diagnostics.
qint64 printerDescriptionReads();
// Drops every parsed description, so that the next job of each queue parses its file again.
void forgetPrinterDescriptions();

} // namespace kvl::print
