#pragma once

#include <QString>

#include <chrono>
#include <optional>

typedef struct _http_s http_t;

namespace kvl::print
{

// How often the scheduler is asked about a followed job. A healthy socket queue completes a
// label about 25 ms after the hand-over (its filter and backend); polling every 5 ms comes
// within a few ms of that, where 20 ms often added a whole interval
// (bench/control/bench_getlabel_jobend).
constexpr std::chrono::milliseconds kJobPollInterval{5};
// The bound when info.ini does not set one.
constexpr std::chrono::seconds kDefaultJobTimeout{10};

// How a followed job ended.
struct JobEnd {
    enum class State {
        Completed, // the printer took the whole job
        Canceled,  // cancelled by someone else before it completed
        Aborted,   // the print system gave up on it
        TimedOut,  // not completed within the bound: cancelled here
        Gone,      // the scheduler keeps no record of the job
    };
    State state = State::Completed;
    // The scheduler's own words on why the job did not complete: the job's and the queue's
    // state messages and reasons; "" when it gives none.
    QString reason;
    // False when a job that had to be cancelled could not be.
    bool cancelled = true;
};

// Waits until the scheduler reports job jobId completed, asking every interval and letting the
// host's events run in between. A job that is cancelled or aborted meanwhile, or is not
// completed within bound, is cancelled, so that it can never print later (a socket queue
// otherwise retries until its printer comes back). Requests go through scheduler
// (CUPS_HTTP_DEFAULT: the default connection).
JobEnd followJob(http_t* scheduler, int jobId, std::chrono::milliseconds bound,
                 std::chrono::milliseconds interval = kJobPollInterval);

// Why the label of that job cannot count as printed; "" for a completed job.
QString jobEndProblem(const QString& queue, int jobId, std::chrono::milliseconds bound,
                      const JobEnd& end);

// The bound of info.ini's JOB_TIMEOUT value, whole seconds; "" gives the default and 0 means
// the job is not followed. nullopt for any other text.
std::optional<std::chrono::milliseconds> jobTimeoutFromSetting(const QString& value);

} // namespace kvl::print
