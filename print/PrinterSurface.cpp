// The default-printer target of QtSurface.

#include "print/PrinterSurface.h"

#include "print/JobFollow.h"
#include "print/PrinterJob.h"
#include "print/PrinterPage.h"
#include "print/PrinterQueue.h"
#include "print/Scheduler.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace kvl::print
{

namespace
{

constexpr double PointsPerInch = 72.0;

// The queue's own page in points, its margins the parts outside the printable area, so that
// the painter's origin is the printable area's top-left corner.
QPageLayout queuePageLayout(const PrinterPage& page)
{
    const QRectF& area = page.printablePoints;
    const QMarginsF margins(area.left(), area.top(), page.pagePoints.width() - area.right(),
                            page.pagePoints.height() - area.bottom());
    return QPageLayout(
        QPageSize(page.pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, margins, QPageLayout::Point, QMarginsF());
}

} // namespace

PrinterSurface::PrinterSurface()
    : render::QtSurface(Target::DefaultPrinter), m_jobTimeout(kDefaultJobTimeout)
{
}

void PrinterSurface::setJobTimeout(std::chrono::milliseconds bound)
{
    m_jobTimeout = bound;
    m_jobTimeoutProblem.clear();
}

void PrinterSurface::setJobTimeoutSetting(const QString& value)
{
    if (const std::optional<std::chrono::milliseconds> bound = jobTimeoutFromSetting(value)) {
        setJobTimeout(*bound);
        return;
    }
    m_jobTimeoutProblem = QStringLiteral("JOB_TIMEOUT=%1 of section PRINTER is not a whole number "
                                         "of seconds (0 or more)")
                              .arg(value);
}

std::unique_ptr<PrinterSurface> PrinterSurface::forDefaultPrinter()
{
    return std::make_unique<PrinterSurface>();
}

std::unique_ptr<render::PrintingSurface> PrinterSurface::rehearsal() const
{
    const std::optional<QueueState> queue = defaultQueue();
    if (!queue || !queueProblem(*queue).isEmpty())
        return nullptr;
    return rehearsalAs(printerDeviceForm(printerPage(*queue)));
}

render::QtSurface::DeviceForm PrinterSurface::printerDeviceForm(const PrinterPage& page) const
{
    if (page.bilevelRasterDriver && m_printerForm == PrinterForm::Fastest)
        return {page.dpiX, page.widthDots(), page.heightDots(), true};
    const double dpi = double(std::lround(page.dpiX));
    return {dpi, int(std::lround(page.printablePoints.width() * dpi / PointsPerInch)),
            int(std::lround(page.printablePoints.height() * dpi / PointsPerInch)), false};
}

void PrinterSurface::printOnDefaultPrinter()
{
    m_lastQueue.clear();
    m_lastJobId = 0;
    if (!m_jobTimeoutProblem.isEmpty())
        throw render::SurfaceError(m_jobTimeoutProblem);
    // Without these checks a missing printer or a rejecting queue would lose the job silently,
    // and the label would count as printed.
    const QueueState queue = requireDefaultQueue();
    m_lastQueue = queue.name;
    const QString problem = queueProblem(queue);
    if (!problem.isEmpty())
        throw render::SurfaceError(problem);
    const PrinterPage page = printerPage(queue);

    const DeviceForm form = printerDeviceForm(page);
    PrinterJob job;
    if (form.oneBit) {
        // The printer's own dots straight to its driver: no font embedding and no conversion
        // of a page description by the print system.
        const QImage dots = paintDots(QSize(form.pageWidth, page.heightDots()), form.dpi);
        job = rasterJob(dots, page, copies());
    } else {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setTitle(documentName());
            writer.setResolution(int(form.dpi));
            if (!writer.setPageLayout(queuePageLayout(page)))
                throw render::SurfaceError(
                    QStringLiteral("cannot use the page of printer %1").arg(queue.name));
            QPainter painter;
            if (!painter.begin(&writer))
                throw render::SurfaceError(QStringLiteral("cannot start the print document"));
            paintSteps({painter, form.dpi, form.pageWidth, form.pageHeight});
            if (!painter.end())
                throw render::SurfaceError(QStringLiteral("cannot finish the print document"));
        }
        job = pdfJob(std::move(pdf), copies());
    }
    job.options = queueJobOptions(queue.options, page.media);
    if (m_handOver) {
        m_handOver(queue.name, job, documentName());
        return;
    }
    const int id = submitPrinterJob(queue.name, job, documentName());
    m_lastJobId = id;
    if (m_jobTimeout <= std::chrono::milliseconds::zero())
        return;
    // Taken by the scheduler is not printed: a printer that is off or takes no data leaves the
    // job waiting, to print whenever the printer comes back.
    const JobEnd end = followJob(schedulerConnection(), id, m_jobTimeout);
    const QString unfinished = jobEndProblem(queue.name, id, m_jobTimeout, end);
    if (!unfinished.isEmpty())
        throw render::SurfaceError(unfinished);
}

} // namespace kvl::print
