#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kvl::print
{

// What the print system says about one queue.
struct QueueState {
    QString name;
    bool acceptingJobs = true;
    bool stopped = false;
    QString stateReasons;
    QString makeAndModel;
    // The queue's options as the user saved them (lpoptions) over the queue's own.
    QList<std::pair<QString, QString>> options;
};

// The queue state from the queue's attribute texts (printer-is-accepting-jobs "true"/"false",
// printer-state "3" idle, "4" processing, "5" stopped, printer-state-reasons). Missing texts
// leave the defaults: accepting and not stopped.
QueueState queueStateFromAttributes(const QString& name, const QString& acceptingJobs,
                                    const QString& printerState, const QString& stateReasons);

// Why a job sent to this queue would not be printed now; "" when the queue takes and prints
// jobs.
QString queueProblem(const QueueState& queue);

// The system's default print queue for this user (LPDEST, PRINTER, lpoptions, then the
// scheduler's default), or nullopt when there is none or the scheduler cannot be reached.
std::optional<QueueState> defaultQueue();
// The same for a queue by name.
std::optional<QueueState> namedQueue(const QString& name);

// Sends a file to a queue as one job with the given copy count and returns the job id.
// Throws SurfaceError when the scheduler refuses the job.
int submitPrintFile(const QString& queue, const QString& file, const QString& title, int copies);

} // namespace kvl::print
