#include "print/PrinterQueue.h"

#include "render/PrintingSurface.h"

#include <cups/cups.h>

namespace kvl::print
{

namespace
{

// The print system reports a rejecting or stopped queue only through these attributes.
constexpr int PrinterStateStopped = 5;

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
    state.acceptingJobs = acceptingJobs.trimmed().compare(u"false", Qt::CaseInsensitive) != 0;
    bool ok = false;
    const int printerStateValue = printerState.trimmed().toInt(&ok);
    state.stopped = ok && printerStateValue == PrinterStateStopped;
    state.stateReasons = stateReasons.trimmed();
    return state;
}

QString queueProblem(const QueueState& queue)
{
    if (!queue.acceptingJobs)
        return QStringLiteral("print queue %1 is not accepting jobs").arg(queue.name);
    if (queue.stopped)
        return QStringLiteral("print queue %1 is stopped (%2)").arg(queue.name, queue.stateReasons);
    return QString();
}

namespace
{

std::optional<QueueState> queueNamed(const char* name)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
    if (!dest)
        return std::nullopt;
    QueueState state = queueStateFromAttributes(
        QString::fromUtf8(dest->name), option(*dest, "printer-is-accepting-jobs"),
        option(*dest, "printer-state"), option(*dest, "printer-state-reasons"));
    state.makeAndModel = option(*dest, "printer-make-and-model");
    for (int i = 0; i < dest->num_options; ++i)
        state.options.append(
            {QString::fromUtf8(dest->options[i].name), QString::fromUtf8(dest->options[i].value)});
    cupsFreeDests(1, dest);
    return state;
}

} // namespace

std::optional<QueueState> defaultQueue()
{
    return queueNamed(nullptr);
}

std::optional<QueueState> namedQueue(const QString& name)
{
    return queueNamed(name.toUtf8().constData());
}

int submitPrintFile(const QString& queue, const QString& file, const QString& title, int copies)
{
    cups_option_t* options = nullptr;
    int count = cupsAddOption("copies", QByteArray::number(copies).constData(), 0, &options);
    // Collated copies are made by the print system's own filters, so every queue prints the
    // label Copies times, also one whose driver would drop a copy count it leaves to the device.
    count = cupsAddOption("Collate", "True", count, &options);
    const int job =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(),
                       file.toLocal8Bit().constData(), title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0)
        throw render::SurfaceError(QStringLiteral("print queue %1 refused the job: %2")
                                       .arg(queue, QString::fromUtf8(cupsLastErrorString())));
    return job;
}

} // namespace kvl::print
