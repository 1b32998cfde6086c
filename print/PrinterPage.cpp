#include "print/PrinterPage.h"

#include "common/FileStamp.h"

#include "print/PrinterQueue.h"
#include "print/QueueDescription.h"
#include "print/RasterHeader.h"
#include "render/PrintingSurface.h"

#include <QByteArray>
#include <QFile>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

// The queue's label stock, in particular a custom size such as Custom.100x130mm, is kept only
// in its PPD: the scheduler's media attributes report such a size as "unknown". The PPD
// interface of libcups is marked deprecated but is the one that reads it.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kvl::print
{

namespace
{

// The resolution that a page whose queue names none is laid out for: it sets only how the
// label's sizes are rounded to dots, since such a queue takes the label as a PDF.
constexpr double NominalDpi = 300.0;

struct PpdCloser {
    void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};

using PpdFile = std::unique_ptr<ppd_file_t, PpdCloser>;

PpdFile openPpd(const QString& queue, const QString& path)
{
    PpdFile ppd(ppdOpenFile(path.toLocal8Bit().constData()));
    if (!ppd)
        throw render::SurfaceError(
            QStringLiteral("print queue %1 has no readable driver description: %2")
                .arg(queue, QString::fromUtf8(ppdErrorString(ppdLastError(nullptr)))));
    return ppd;
}

// Reading a PPD costs more than the rest of a label's way to the printer. A parsed one is
// used again only while its file is the very same version, by the rule of the settings
// reader: a file changed within the racy window is parsed afresh at every job. The queue's
// options are applied afresh to every job.
class PpdCache
{
public:
    template <typename Use> PrinterPage with(const QString& queue, const QString& path, Use use)
    {
        const QByteArray file = QFile::encodeName(path);
        const timespec readStart = kvl::fileClockNow();
        const std::optional<kvl::FileStamp> stamp = kvl::stampOf(file);
        std::lock_guard lock(m_mutex);
        auto found = m_files.find(queue);
        if (found != m_files.end() && stamp && found->second.stamp == *stamp)
            return use(*found->second.ppd);
        PpdFile ppd = openPpd(queue, path);
        m_reads.fetch_add(1, std::memory_order_relaxed);
        if (!stamp || !kvl::stampStaysTrue(file, *stamp, readStart)) {
            m_files.erase(queue);
            return use(*ppd);
        }
        found = m_files.insert_or_assign(queue, Entry{std::move(ppd), *stamp}).first;
        return use(*found->second.ppd);
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_files.clear();
    }

    qint64 reads() const { return m_reads.load(std::memory_order_relaxed); }

private:
    struct Entry {
        PpdFile ppd;
        kvl::FileStamp stamp;
    };
    std::mutex m_mutex;
    std::map<QString, Entry> m_files;
    std::atomic<qint64> m_reads{0};
};

PpdCache& ppdCache()
{
    static PpdCache cache;
    return cache;
}

bool takesCupsRaster(const ppd_file_t& ppd)
{
    for (int i = 0; i < ppd.num_filters; ++i) {
        const QByteArray filter = QByteArray(ppd.filters[i]).trimmed();
        if (filter.startsWith("application/vnd.cups-raster "))
            return true;
    }
    return false;
}

// The print system's label driver turns the raster header's copy count into the printer's
// quantity command for ZPL only; for EPL it writes one label per page whatever the count, and
// no other raster driver is known to keep the count. Every other driver gets each copy as a
// page of its own.
bool driverPrintsHeaderCopies(const ppd_file_t& ppd)
{
    constexpr int LabelDriverZpl = 0x12; // cupsModelNumber of the label driver's ZPL model
    if (ppd.manual_copies)
        return false;
    for (int i = 0; i < ppd.num_filters; ++i) {
        const QList<QByteArray> filter = QByteArray(ppd.filters[i]).simplified().split(' ');
        if (filter.value(0) == "application/vnd.cups-raster" && filter.value(2) == "rastertolabel")
            return ppd.model_number == LabelDriverZpl;
    }
    return false;
}

// "300dpi", "600x300dpi": dots per inch across and down; 0 when the text is none of these.
std::pair<double, double> parseResolution(QByteArray text)
{
    text = text.trimmed().toLower();
    if (!text.endsWith("dpi"))
        return {0.0, 0.0};
    text.chop(3);
    const QList<QByteArray> parts = text.split('x');
    bool okX = false;
    bool okY = true;
    const double x = parts.value(0).toDouble(&okX);
    const double y = parts.size() > 1 ? parts[1].toDouble(&okY) : x;
    if (!okX || !okY || parts.size() > 2)
        return {0.0, 0.0};
    return {x, y};
}

// The chosen resolution of the page, else the description's default one.
std::pair<double, double> resolutionOf(ppd_file_t& ppd)
{
    for (const char* option : {"Resolution", "JCLResolution", "SetResolution"}) {
        if (const ppd_choice_t* choice = ppdFindMarkedChoice(&ppd, option)) {
            const auto dpi = parseResolution(choice->choice);
            if (dpi.first > 0)
                return dpi;
        }
    }
    if (const ppd_attr_t* attr = ppdFindAttr(&ppd, "DefaultResolution", nullptr))
        return parseResolution(attr->value);
    return {0.0, 0.0};
}

} // namespace

// The driver's own count where it has one, so that the label's dots are exactly its raster.
int PrinterPage::widthDots() const
{
    if (rasterHeader)
        return int(rasterHeader->header.cupsWidth);
    return int(std::lround(printablePoints.width() * dpiX / 72.0));
}

int PrinterPage::heightDots() const
{
    if (rasterHeader)
        return int(rasterHeader->header.cupsHeight);
    return int(std::lround(printablePoints.height() * dpiY / 72.0));
}

namespace
{

PrinterPage pageOf(const QString& queue, ppd_file_t& ppdFile,
                   const QList<std::pair<QString, QString>>& options)
{
    ppd_file_t* ppd = &ppdFile;
    ppdMarkDefaults(ppd);
    cups_option_t* cupsOptions = nullptr;
    int count = 0;
    for (const auto& [name, value] : options)
        count = cupsAddOption(name.toUtf8().constData(), value.toUtf8().constData(), count,
                              &cupsOptions);
    cupsMarkOptions(ppd, count, cupsOptions);
    cupsFreeOptions(count, cupsOptions);

    PrinterPage page;
    page.queue = queue;
    page.makeAndModel = QString::fromUtf8(ppd->nickname);
    const ppd_size_t* size = ppdPageSize(ppd, nullptr);
    if (!size || !(size->width > 0 && size->length > 0))
        throw render::SurfaceError(
            QStringLiteral("print queue %1 names no default page size").arg(queue));
    page.media = QString::fromUtf8(size->name);
    // A custom size is marked as "Custom" alone; a job names it with its size (in points).
    if (page.media == QLatin1String("Custom"))
        page.media = QStringLiteral("Custom.%1x%2")
                         .arg(QString::number(double(size->width), 'f', 2),
                              QString::number(double(size->length), 'f', 2));
    page.pagePoints = QSizeF(size->width, size->length);
    page.printablePoints = QRectF(QPointF(size->left, size->length - size->top),
                                  QPointF(size->right, size->length - size->bottom));

    // A PostScript or Foomatic description names no resolution: the page is left without one
    // for its caller to fill in.
    const auto [dpiX, dpiY] = resolutionOf(*ppd);
    if (dpiX > 0 && dpiY > 0) {
        page.dpiX = dpiX;
        page.dpiY = dpiY;
    }

    // The raster header is worked out only for a raster driver: the page setup code of a
    // PostScript driver is more than libcups interprets.
    if (takesCupsRaster(*ppd)) {
        auto header = std::make_shared<RasterHeader>();
        if (cupsRasterInterpretPPD(&header->header, ppd, 0, nullptr, nullptr) != 0)
            throw render::SurfaceError(QStringLiteral("print queue %1 has no usable page setup: %2")
                                           .arg(queue, QString::fromUtf8(cupsRasterErrorString())));
        const cups_page_header2_t& h = header->header;
        header->manualCopies = !driverPrintsHeaderCopies(*ppd);
        page.dpiX = h.HWResolution[0];
        page.dpiY = h.HWResolution[1];
        page.bilevelRasterDriver = h.cupsBitsPerColor == 1 && h.cupsColorSpace == CUPS_CSPACE_K &&
                                   h.HWResolution[0] == h.HWResolution[1] && h.cupsWidth > 0 &&
                                   h.cupsHeight > 0;
        if (page.bilevelRasterDriver)
            page.rasterHeader = std::move(header);
    }
    return page;
}

} // namespace

PrinterPage printerPageFromPpd(const QString& queue, const QString& ppdPath,
                               const QList<std::pair<QString, QString>>& options)
{
    PpdFile ppd = openPpd(queue, ppdPath);
    PrinterPage page = pageOf(queue, *ppd, options);
    if (!(page.dpiX > 0))
        page.dpiX = page.dpiY = NominalDpi;
    return page;
}

PrinterPage printerPage(const QueueState& queue)
{
    const QueueDescription ppd = queueDescription(queue.name);
    if (ppd.path.isEmpty()) {
        // A raw queue passes the job's bytes to the device unchanged: a label printer would
        // print the PDF or raster as garbage, or nothing at all.
        const QString model = queue.makeAndModel;
        if (ppd.httpStatus == HTTP_STATUS_NOT_FOUND || model == QLatin1String("Local Raw Printer"))
            throw render::SurfaceError(
                QStringLiteral("print queue %1 is a raw queue without a driver "
                               "(%2): it cannot print a label")
                    .arg(queue.name, model.isEmpty() ? QStringLiteral("no model") : model));
        // The description comes by plain HTTP, which leaves libcups' last error as the previous
        // request set it: the scheduler's own answer says why.
        const auto status = http_status_t(ppd.httpStatus);
        throw render::SurfaceError(
            QStringLiteral("cannot read the setup of print queue %1: the print system answered "
                           "%2 (%3)")
                .arg(queue.name)
                .arg(ppd.httpStatus)
                .arg(QString::fromUtf8(httpStatus(status))));
    }
    PrinterPage page = ppdCache().with(queue.name, ppd.path, [&](ppd_file_t& file) {
        return pageOf(queue.name, file, queue.options);
    });
    if (!queue.makeAndModel.isEmpty())
        page.makeAndModel = queue.makeAndModel;
    if (!(page.dpiX > 0)) {
        const auto reported = reportedResolution(queue.name);
        page.dpiX = reported ? reported->first : NominalDpi;
        page.dpiY = reported ? reported->second : NominalDpi;
    }
    return page;
}

PrinterPage printerPage(const QString& queue)
{
    return printerPage(requireQueue(queue));
}

qint64 printerDescriptionReads()
{
    return ppdCache().reads();
}

void forgetPrinterDescriptions()
{
    ppdCache().clear();
}

std::optional<double> defaultPrinterDpi()
{
    try {
        const std::optional<QueueState> queue = defaultQueue();
        if (!queue)
            return std::nullopt;
        return printerPage(*queue).dpiX;
    } catch (const render::SurfaceError&) {
        return std::nullopt;
    }
}

} // namespace kvl::print
