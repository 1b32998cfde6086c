#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <utility>

namespace kvl::print
{

struct PrinterPage;

// One label ready to hand over to a print queue: the document's bytes in a format the queue
// takes, and the job options that go with it.
struct PrinterJob {
    QByteArray format;
    QByteArray data;
    // Copies the print system makes; 1 when the document carries its copy count itself.
    int jobCopies = 1;
    // The queue's own settings that go with the job (queueJobOptions).
    QList<std::pair<QString, QString>> options;
};

// The options of a destination (as the print system returns it: the user's lpoptions over the
// queue's defaults) that go with each of its jobs, as the print system's own lp command sends
// them: every one but the queue's read-only attributes and what a label job sets itself
// (copies, collation, scaling), with the media the label was laid out on (a name of the
// queue's driver description, e.g. "w288h432") in place of the destination's own.
QList<std::pair<QString, QString>>
queueJobOptions(const QList<std::pair<QString, QString>>& destinationOptions, const QString& media);

// The label as the printer's own dots: a CUPS raster of one page with the driver's header for
// the page, carrying the copy count for the driver (which turns it into the printer's own
// quantity command). The picture must have the raster's size in dots; a one-bit picture
// is taken as it is, any other is cut at middle grey.
PrinterJob rasterJob(const QImage& dots, const PrinterPage& page, int copies);

// A PDF document of the queue's page for the print system's own filters, which make the copies.
PrinterJob pdfJob(QByteArray pdf, int copies);

// Hands the job to the queue, with its options, and returns the job id once the scheduler has
// accepted the whole document. The label is printed as laid out: no filter may scale it to fit
// or centre it. Throws SurfaceError when the scheduler refuses the job or the document, or
// does not answer within its bound.
int submitPrinterJob(const QString& queue, const PrinterJob& job, const QString& title);

} // namespace kvl::print
