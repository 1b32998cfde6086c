/*
 * Turns a label into a document for a print queue and sends it there. rasterJob packs a picture
 * into a CUPS raster held in memory, while pdfJob wraps a finished PDF. The caller fills the job's
 * options, for which queueJobOptions filters a destination's settings, and submitPrinterJob sends
 * options and document in one request and returns the job id. The copy count must take effect in
 * just one place: in the raster itself or in jobCopies. Failures are thrown as SurfaceError, with
 * libcups' last error text where it has one to give.
 */
#include "print/PrinterJob.h"

#include "print/IppRequest.h"

#include "print/PrinterPage.h"
#include "print/RasterHeader.h"
#include "print/Scheduler.h"
#include "render/PrintingSurface.h"

#include <cups/cups.h>
#include <cups/raster.h>

#include <cstring>
#include <memory>
#include <vector>

namespace kvl::print
{

namespace
{

// Write callback of the raster stream; context is the QByteArray that collects it. Returning the
// full length reports that everything was written, as a smaller count would be taken for a failed
// write.
ssize_t appendToBuffer(void* context, unsigned char* bytes, size_t length)
{
    static_cast<QByteArray*>(context)->append(reinterpret_cast<const char*>(bytes),
                                              qsizetype(length));
    return ssize_t(length);
}

struct RasterCloser {
    void operator()(cups_raster_t* raster) const { cupsRasterClose(raster); }
};

// Owns a libcups option array. Adding may move the array and replaces an option of the same name,
// so both the pointer and the count are updated each time. The strings are copied, which lets
// callers pass temporaries.
struct OptionList {
    cups_option_t* options = nullptr;
    int count = 0;
    ~OptionList() { cupsFreeOptions(count, options); }
    void add(const char* name, const QByteArray& value)
    {
        count = cupsAddOption(name, value.constData(), count, &options);
    }
};

// One raster row (bit 7 of the first byte the leftmost dot, 1 = black) from a row of a one-bit
// picture; bits beyond the picture's width are paper.
void packRow(const QImage& dots, bool blackIsZero, int y, unsigned char* row, unsigned bytes)
{
    // For 812 dots this is (812 + 7) / 8 = 102 bytes, the last one only half used.
    const unsigned used = std::min(unsigned(dots.width() + 7) / 8, bytes);
    std::memcpy(row, dots.constScanLine(y), used);
    std::memset(row + used, 0, bytes - used);
    if (blackIsZero) {
        for (unsigned i = 0; i < used; ++i)
            row[i] = static_cast<unsigned char>(~row[i]);
    }
    // Done after the inversion, which would otherwise turn the unused bits black. With 812 dots
    // the rest is 4 and the mask 0xF0 keeps the four leftmost dots of the last byte. A row cut
    // short by bytes ends in a full byte and needs no mask.
    const int rest = dots.width() % 8;
    if (rest != 0 && used == unsigned(dots.width() + 7) / 8)
        row[used - 1] &= static_cast<unsigned char>(0xFF << (8 - rest));
}

} // namespace

PrinterJob rasterJob(const QImage& dots, const PrinterPage& page, int copies)
{
    if (!page.rasterHeader)
        throw render::SurfaceError(
            QStringLiteral("print queue %1 takes no raster").arg(page.queue));
    const QImage bits = dots.format() == QImage::Format_Mono
                            ? dots
                            : dots.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // A one-bit picture may use either index for black. When colour 0 is the darker one, its bits
    // are the reverse of the raster's and packRow inverts them.
    const bool blackIsZero = qGray(bits.color(0)) < qGray(bits.color(1));
    // A copy, because the page's header may be shared and the copy count is set for this job
    // alone.
    cups_page_header2_t header = page.rasterHeader->header;
    // The header announces exactly this many rows and dots per page; a different number of rows
    // would put the following page's data out of step.
    if (bits.width() != int(header.cupsWidth) || bits.height() != int(header.cupsHeight))
        throw render::SurfaceError(
            QStringLiteral("label of %1 x %2 dots for a page of %3 x %4 dots")
                .arg(bits.width())
                .arg(bits.height())
                .arg(header.cupsWidth)
                .arg(header.cupsHeight));
    const bool manual = page.rasterHeader->manualCopies;
    // For 3 copies, a driver that ignores the header's count gets three pages with NumCopies 1;
    // any other gets one page with NumCopies 3.
    header.NumCopies = manual ? 1u : unsigned(copies);
    const int pages = manual ? copies : 1;

    PrinterJob job;
    job.format = QByteArrayLiteral("application/vnd.cups-raster");
    // Declared after job, so that when an error is thrown the stream is closed before the buffer
    // it writes to is destroyed.
    std::unique_ptr<cups_raster_t, RasterCloser> raster(
        cupsRasterOpenIO(appendToBuffer, &job.data, CUPS_RASTER_WRITE_COMPRESSED));
    if (!raster)
        throw render::SurfaceError(QStringLiteral("cannot start the label raster"));
    std::vector<unsigned char> row(header.cupsBytesPerLine);
    for (int p = 0; p < pages; ++p) {
        if (!cupsRasterWriteHeader2(raster.get(), &header))
            throw render::SurfaceError(QStringLiteral("cannot write the label raster: %1")
                                           .arg(QString::fromUtf8(cupsRasterErrorString())));
        for (int y = 0; y < bits.height(); ++y) {
            packRow(bits, blackIsZero, y, row.data(), header.cupsBytesPerLine);
            if (cupsRasterWritePixels(raster.get(), row.data(), header.cupsBytesPerLine) == 0)
                throw render::SurfaceError(QStringLiteral("cannot write the label raster: %1")
                                               .arg(QString::fromUtf8(cupsRasterErrorString())));
        }
    }
    // Closed before job is returned, since the stream keeps the address of job.data.
    raster.reset();
    // The raster already accounts for the copies; passing 3 here as well would ask for 9 labels.
    job.jobCopies = 1;
    return job;
}

QList<std::pair<QString, QString>>
queueJobOptions(const QList<std::pair<QString, QString>>& destinationOptions, const QString& media)
{
    // Set by every label job itself, or the queue's page the label was laid out on.
    static const QStringList own = {
        QStringLiteral("copies"),          QStringLiteral("Collate"),
        QStringLiteral("print-scaling"),   QStringLiteral("fit-to-page"),
        QStringLiteral("media"),           QStringLiteral("PageSize"),
        QStringLiteral("PageRegion"),      QStringLiteral("job-name"),
        QStringLiteral("document-format"),
    };
    // With media "w288h432", the options PageSize=A6, Darkness=20 and printer-state=3 become
    // Darkness=20 and PageSize=w288h432. With an empty media no page size is sent at all.
    QList<std::pair<QString, QString>> options;
    for (const auto& [name, value] : destinationOptions) {
        // What the scheduler says of the queue (printer-state, printer-make-and-model, ...)
        // describes it; a job cannot set it.
        const bool describesQueue = name.startsWith(QLatin1String("printer-")) ||
                                    name.startsWith(QLatin1String("marker-")) ||
                                    name == QLatin1String("device-uri");
        if (!describesQueue && !own.contains(name, Qt::CaseInsensitive))
            options.append({name, value});
    }
    if (!media.isEmpty())
        options.append({QStringLiteral("PageSize"), media});
    return options;
}

PrinterJob pdfJob(QByteArray pdf, int copies)
{
    PrinterJob job;
    job.format = QByteArrayLiteral("application/pdf");
    // The PDF holds the label once, so the count goes to the print system through jobCopies.
    job.data = std::move(pdf);
    job.jobCopies = copies;
    return job;
}

int submitPrinterJob(const QString& queue, const PrinterJob& job, const QString& title)
{
    const QByteArray name = queue.toUtf8();
    OptionList options;
    // The queue's options go in first, so that the fixed ones below replace any of the same name.
    for (const auto& [option, value] : job.options)
        options.add(option.toUtf8().constData(), value.toUtf8());
    options.add("copies", QByteArray::number(job.jobCopies));
    // Collated copies are made by the print system's own filters, so every queue prints the
    // label Copies times, also one whose driver would drop a copy count it leaves to the device.
    options.add("Collate", "True");
    // The label is laid out on the queue's own page at 1:1; scaling it to fit would shrink the
    // bars below whole dots.
    options.add("print-scaling", "none");
    options.add("fit-to-page", "false");

    const auto refused = [&queue](const char* what) {
        return render::SurfaceError(
            QStringLiteral("print queue %1 refused the %2: %3")
                .arg(queue, QLatin1String(what), QString::fromUtf8(cupsLastErrorString())));
    };

    // One Print-Job request with the document: one exchange with the scheduler instead of a
    // job and a document request.
    ipp_t* request = newQueueRequest(IPP_OP_PRINT_JOB, queue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 title.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 job.format.constData());
    // Each call encodes only the options that belong to its group, so both are needed. The
    // operation group has to come before the job group in an IPP request.
    cupsEncodeOptions2(request, options.count, options.options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, options.count, options.options, IPP_TAG_JOB);

    const QByteArray resource = "/printers/" + name;
    http_t* http = schedulerConnection();
    // The announced length covers attributes and document together, as the document follows in the
    // same HTTP body.
    http_status_t sent =
        cupsSendRequest(http, request, resource.constData(),
                        ippLength(request) + size_t(job.data.size())); // attributes and document
    // CONTINUE means the scheduler is ready for the document. On any other status the document is
    // held back, but the response is still fetched to learn the reason.
    if (sent == HTTP_STATUS_CONTINUE)
        sent = cupsWriteRequestData(http, job.data.constData(), size_t(job.data.size()));
    ipp_t* response = cupsGetResponse(http, resource.constData());
    // Unlike cupsDoRequest, cupsSendRequest leaves the request with its caller.
    ippDelete(request);
    ipp_attribute_t* idAttribute =
        response ? ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
    // IPP job ids start at 1, so 0 can stand for a missing id and counts as a failure below.
    const int id = idAttribute ? ippGetInteger(idAttribute, 0) : 0;
    ippDelete(response);
    const bool failed =
        sent != HTTP_STATUS_CONTINUE || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE || id <= 0;
    // Silence is checked first because it has a message of its own; a refusal is worded from
    // libcups' last error.
    if (failed && schedulerFellSilent())
        throw render::SurfaceError(schedulerSilence());
    if (failed)
        throw refused("job");
    return id;
}

} // namespace kvl::print
