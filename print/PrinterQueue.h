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
// scheduler's default), asked on this thread's bounded connection to the scheduler. Throws
// SurfaceError: "the print system does not answer (...)" when the scheduler cannot be reached
// or does not answer within the bound, "no print queue named X" when the destination chosen
// by LPDEST, PRINTER or an lpoptions file does not exist, and "no default printer" only when
// none is chosen and the scheduler has no default either.
QueueState requireDefaultQueue();
// The same for a queue by name ("no print queue named X" when there is none).
QueueState requireQueue(const QString& name);
// The same, nullopt for every failure.
std::optional<QueueState> defaultQueue();

// The destination that a job naming none goes to as this process chooses it (LPDEST, then
// PRINTER unless it is "lp", then the Default line of the user's and of the system's lpoptions
// file); "" when none is chosen, so that the scheduler's default counts.
QString chosenDestination();

// The resolution that the scheduler reports for a queue (printer-resolution-default) in dots
// per inch across and down, nullopt when it reports none. Throws SurfaceError when the
// scheduler does not answer.
std::optional<std::pair<double, double>> reportedResolution(const QString& queue);

// Sends a file to a queue as one job with the given copy count and returns the job id.
// Throws SurfaceError when the scheduler refuses the job.
int submitPrintFile(const QString& queue, const QString& file, const QString& title, int copies);

} // namespace kvl::print
