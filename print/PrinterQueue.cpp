/*
 * Asks the scheduler about print queues through libcups and sends files to them as jobs. Lookups
 * go through askForQueue, and stateOf then copies the libcups destination into a QueueState, so
 * nothing in the result points into memory that is freed afterwards. When a request brings nothing
 * back, schedulerFellSilent is asked first, so that a scheduler that does not answer is not
 * mistaken for a missing queue or a refused job. Reading the attribute texts and judging the state
 * need no scheduler.
 */
#include "print/PrinterQueue.h"

#include "print/IppRequest.h"

#include "print/Scheduler.h"
#include "render/PrintingSurface.h"

#include <QFile>

#include <cups/cups.h>

#include <memory>

namespace kvl::print
{

namespace
{

// The print system reports a rejecting or stopped queue only through these attributes.
constexpr int PrinterStateStopped = 5;

// An option the destination lacks comes back as null, which becomes an empty text;
// queueStateFromAttributes then keeps its defaults.
QString option(const cups_dest_t& dest, const char* name)
{
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

} // namespace

QueueState queueStateFromAttributes(const QString& name, const QString& acceptingJobs,
                                    const QString& printerState, const QString& stateReasons)
{
    QueueState state;
    state.name = name;
    // Only "false", in any case, marks a queue as rejecting; an empty or unknown text counts as
    // accepting.
    state.acceptingJobs = acceptingJobs.trimmed().compare(u"false", Qt::CaseInsensitive) != 0;
    bool ok = false;
    const int printerStateValue = printerState.trimmed().toInt(&ok);
    // A text that is no number leaves ok false: "5" is stopped, while "3", "" and "idle" are not.
    state.stopped = ok && printerStateValue == PrinterStateStopped;
    state.stateReasons = stateReasons.trimmed();
    return state;
}

QString queueProblem(const QueueState& queue)
{
    // A queue that both rejects jobs and is stopped is reported as rejecting, without its state
    // reasons.
    if (!queue.acceptingJobs)
        return QStringLiteral("print queue %1 is not accepting jobs").arg(queue.name);
    if (queue.stopped)
        return QStringLiteral("print queue %1 is stopped (%2)").arg(queue.name, queue.stateReasons);
    return QString();
}

namespace
{

QueueState stateOf(const cups_dest_t& dest)
{
    QueueState state = queueStateFromAttributes(
        QString::fromUtf8(dest.name), option(dest, "printer-is-accepting-jobs"),
        option(dest, "printer-state"), option(dest, "printer-state-reasons"));
    state.makeAndModel = option(dest, "printer-make-and-model");
    // The list also holds the printer attributes read above, since libcups keeps them among the
    // destination's options.
    for (int i = 0; i < dest.num_options; ++i)
        state.options.append(
            {QString::fromUtf8(dest.options[i].name), QString::fromUtf8(dest.options[i].value)});
    return state;
}

struct DestCloser {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestCloser>;

// The queue of that name, or the default one for nullptr, on this thread's connection. Throws
// SurfaceError when the scheduler does not answer; nullptr when it has no such queue.
Dest askForQueue(const char* name)
{
    http_t* http = schedulerConnection();
    Dest dest(cupsGetNamedDest(http, name, nullptr));
    // Null alone is ambiguous: the scheduler may be silent or the queue may not exist. Only the
    // second reaches the caller as nullptr.
    if (!dest && schedulerFellSilent())
        throw render::SurfaceError(schedulerSilence());
    return dest;
}

// The name in the first "Default name[/instance] ..." line of an lpoptions file; "" without one.
QString defaultLineOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(4096).trimmed();
        // The compared prefix includes its space, and the line is already trimmed, so a bare
        // "Default" is skipped. "Default labels/draft media=A4" gives "labels/draft", then
        // "labels".
        if (line.size() > 8 && line.left(8).compare("default ", Qt::CaseInsensitive) == 0) {
            const QByteArray name = line.mid(8).trimmed().split(' ').value(0);
            return QString::fromUtf8(name.split('/').value(0));
        }
    }
    return QString();
}

} // namespace

QString chosenDestination()
{
    // The order in which libcups chooses the destination of a job that names none.
    const QByteArray lpdest = qgetenv("LPDEST");
    if (!lpdest.isEmpty())
        return QString::fromUtf8(lpdest.split('/').value(0));
    const QByteArray printer = qgetenv("PRINTER");
    if (!printer.isEmpty() && printer != "lp")
        return QString::fromUtf8(printer.split('/').value(0));
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty()) {
        const QString user =
            defaultLineOf(QFile::decodeName(home) + QStringLiteral("/.cups/lpoptions"));
        // A user file that is missing or has no Default line falls through to the system's file.
        if (!user.isEmpty())
            return user;
    }
    return defaultLineOf(serverRoot() + QStringLiteral("/lpoptions"));
}

QueueState requireDefaultQueue()
{
    const Dest dest = askForQueue(nullptr);
    if (dest)
        return stateOf(*dest);
    // Not found covers both a chosen queue that does not exist and no default at all, which
    // chosenDestination tells apart below. Any other status is passed on with libcups's own text.
    if (cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
        throw render::SurfaceError(QStringLiteral("the print system names no default queue: %1")
                                       .arg(QString::fromUtf8(cupsLastErrorString())));
    const QString chosen = chosenDestination();
    if (!chosen.isEmpty())
        throw render::SurfaceError(QStringLiteral("no print queue named %1").arg(chosen));
    throw render::SurfaceError(QStringLiteral("no default printer"));
}

QueueState requireQueue(const QString& name)
{
    const Dest dest = askForQueue(name.toUtf8().constData());
    if (!dest)
        throw render::SurfaceError(QStringLiteral("no print queue named %1").arg(name));
    return stateOf(*dest);
}

// Only SurfaceError becomes nullopt, a silent scheduler included; other exceptions pass through.
std::optional<QueueState> defaultQueue()
{
    try {
        return requireDefaultQueue();
    } catch (const render::SurfaceError&) {
        return std::nullopt;
    }
}

std::optional<std::pair<double, double>> reportedResolution(const QString& queue)
{
    ipp_t* request = newQueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-resolution-default");
    // cupsDoRequest frees the request even when it fails, so it must not be used or freed after
    // this call.
    const IppResponse response(cupsDoRequest(schedulerConnection(), request, "/"));
    if (!response.ipp && schedulerFellSilent())
        throw render::SurfaceError(schedulerSilence());
    ipp_attribute_t* attribute =
        response.ipp
            ? ippFindAttribute(response.ipp, "printer-resolution-default", IPP_TAG_RESOLUTION)
            : nullptr;
    if (!attribute)
        return std::nullopt;
    ipp_res_t units = IPP_RES_PER_INCH;
    int y = 0;
    const int x = ippGetResolution(attribute, 0, &y, &units);
    // A resolution per centimetre is converted: 118 becomes 118 × 2.54 = 299.72 dots per inch.
    const double perInch = units == IPP_RES_PER_CM ? 2.54 : 1.0;
    // Both directions must be positive, so a caller can divide by either value.
    if (x <= 0 || y <= 0)
        return std::nullopt;
    return std::pair<double, double>(x * perInch, y * perInch);
}

int submitPrintFile(const QString& queue, const QString& file, const QString& title, int copies)
{
    cups_option_t* options = nullptr;
    // cupsAddOption copies the text, may move the array and returns the new count, so both must be
    // carried into the next call.
    int count = cupsAddOption("copies", QByteArray::number(copies).constData(), 0, &options);
    // Collated copies are made by the print system's own filters, so every queue prints the
    // label Copies times, also one whose driver would drop a copy count it leaves to the device.
    count = cupsAddOption("Collate", "True", count, &options);
    const int job =
        cupsPrintFile2(schedulerConnection(), queue.toUtf8().constData(),
                       file.toLocal8Bit().constData(), title.toUtf8().constData(), count, options);
    // Freed before the checks below, so that a failed job releases the options too.
    cupsFreeOptions(count, options);
    if (job <= 0 && schedulerFellSilent())
        throw render::SurfaceError(schedulerSilence());
    if (job <= 0)
        throw render::SurfaceError(QStringLiteral("print queue %1 refused the job: %2")
                                       .arg(queue, QString::fromUtf8(cupsLastErrorString())));
    return job;
}

} // namespace kvl::print
