/*
 * Follows one submitted job until it ends or its time is up, and words the outcome for the user.
 * followJob polls with askJob, lets the host's events run between polls, and on a bad end collects
 * the scheduler's words before it cancels anything. jobEndProblem turns the resulting JobEnd into
 * a message, and jobTimeoutFromSetting supplies the bound from a setting's text. The requests
 * share libcups' last error, which each new request overwrites, so it has to be read right after
 * the request it belongs to.
 */
#include "print/JobFollow.h"

#include "print/IppRequest.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cups/cups.h>

#include <algorithm>
#include <thread>

namespace kvl::print
{

namespace
{

using Clock = std::chrono::steady_clock;

// The longest the host's events wait between two yields while a poll is due later.
constexpr std::chrono::milliseconds YieldSlice{1};

struct JobStatus {
    // The scheduler answered with the job's state.
    bool known = false;
    // Means something only while known is true; the initial value is a placeholder, not an answer.
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    bool notFound = false;
    QString message;    // job-printer-state-message
    QString printerUri; // job-printer-uri
    QString error;      // why the scheduler did not tell
};

JobStatus askJob(http_t* scheduler, int jobId)
{
    static const char* const wanted[] = {"job-state", "job-printer-state-message",
                                         "job-printer-uri"};
    ipp_t* request = newJobRequest(IPP_OP_GET_JOB_ATTRIBUTES, jobId);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    // cupsDoRequest frees the request itself, so only the response needs an owner here.
    const IppResponse response(cupsDoRequest(scheduler, request, "/jobs/"));
    JobStatus status;
    ipp_attribute_t* state =
        response.ipp ? ippFindAttribute(response.ipp, "job-state", IPP_TAG_ENUM) : nullptr;
    // IPP's success codes lie at or below OK_EVENTS_COMPLETE, so anything greater is a failure. A
    // successful answer without job-state counts as unknown too, and followJob then simply asks
    // again until its deadline.
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE || !state) {
        status.notFound = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
        status.error = QString::fromUtf8(cupsLastErrorString());
        return status;
    }
    status.known = true;
    status.state = ipp_jstate_t(ippGetInteger(state, 0));
    status.message = response.text("job-printer-state-message");
    status.printerUri = response.text("job-printer-uri");
    return status;
}

// The scheduler's words on a job that has not completed: the job's message, then the queue's
// message and reasons, each said once.
QString schedulerReason(http_t* scheduler, const JobStatus& job)
{
    QStringList messages;
    const auto add = [&messages](const QString& text) {
        const QString said = text.trimmed();
        if (!said.isEmpty() && !messages.contains(said))
            messages << said;
    };
    // When the last poll failed there is no job message and no printer URI, so the request's own
    // error is all there is to report and the queue is not asked.
    if (!job.known && !job.error.isEmpty())
        add(job.error);
    add(job.message);
    if (!job.printerUri.isEmpty()) {
        static const char* const wanted[] = {"printer-state-message", "printer-state-reasons"};
        ipp_t* request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri",
                                    job.printerUri.toUtf8().constData());
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      int(std::size(wanted)), nullptr, wanted);
        const IppResponse queue(cupsDoRequest(scheduler, request, "/"));
        add(queue.text("printer-state-message"));
        // For a job message "Offline", the same queue message and the reasons "paused" and
        // "media-empty", the result is "Offline; paused, media-empty".
        const QStringList reasons = queue.keywords("printer-state-reasons");
        if (!reasons.isEmpty())
            messages << reasons.join(QStringLiteral(", "));
    }
    return messages.join(QStringLiteral("; "));
}

// True when the scheduler accepted the cancellation. The answer's content is not needed, since the
// status stays readable through cupsLastError after the response is deleted.
bool cancel(http_t* scheduler, int jobId)
{
    ipp_t* request = newJobRequest(IPP_OP_CANCEL_JOB, jobId);
    ippDelete(cupsDoRequest(scheduler, request, "/jobs/"));
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Lets the host's events run until the time has come, without spinning.
void yieldUntil(Clock::time_point until)
{
    for (;;) {
        // Events are handled before the clock is read, so the host gets a turn on every call, even
        // when the time has already passed. Without a Qt application this only sleeps.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return;
        std::this_thread::sleep_for(std::min<Clock::duration>(YieldSlice, until - now));
    }
}

QString seconds(std::chrono::milliseconds bound)
{
    // Six significant digits without trailing zeros: 10000 ms reads "10 s" and 1500 ms reads "1.5
    // s".
    const double s = std::chrono::duration<double>(bound).count();
    return QString::number(s, 'g', 6) + QStringLiteral(" s");
}

} // namespace

JobEnd followJob(http_t* scheduler, int jobId, std::chrono::milliseconds bound,
                 std::chrono::milliseconds interval)
{
    // A bound of 0 still asks once and then cancels an unfinished job, so a caller that wants no
    // following must not call this at all.
    const Clock::time_point deadline = Clock::now() + bound;
    JobEnd end;
    JobStatus status;
    // Poll times advance by the interval from the first one, not from the end of each request: at
    // 5 ms, a request that takes 2 ms is followed by a wait of 3 ms. After a slow request the next
    // time may already be past, and the loop asks again at once.
    for (Clock::time_point poll = Clock::now();; poll += interval) {
        status = askJob(scheduler, jobId);
        if (status.known && status.state == IPP_JSTATE_COMPLETED)
            return end;
        if (status.known &&
            (status.state == IPP_JSTATE_CANCELED || status.state == IPP_JSTATE_ABORTED)) {
            end.state = status.state == IPP_JSTATE_CANCELED ? JobEnd::State::Canceled
                                                            : JobEnd::State::Aborted;
            end.reason = schedulerReason(scheduler, status);
            return end;
        }
        if (status.notFound) {
            // A scheduler that keeps no job history forgets a job as soon as it ends, whether
            // it was printed or not.
            end.state = JobEnd::State::Gone;
            return end;
        }
        if (Clock::now() >= deadline)
            break;
        // Cutting the wait at the deadline gives the job one last look there: with a bound of 12
        // ms and an interval of 5 ms the polls fall at about 0, 5, 10 and 12 ms.
        yieldUntil(std::min(poll + interval, deadline));
    }

    // Read before the cancellation, which replaces the messages with its own.
    end.reason = schedulerReason(scheduler, status);
    if (cancel(scheduler, jobId)) {
        end.state = JobEnd::State::TimedOut;
        return end;
    }
    // Completed between the last look and the cancellation.
    const JobStatus last = askJob(scheduler, jobId);
    // A fresh JobEnd drops the reason gathered above, which would otherwise go with a job that did
    // complete.
    if (last.known && last.state == IPP_JSTATE_COMPLETED)
        return JobEnd{};
    end.state = JobEnd::State::TimedOut;
    end.cancelled = false;
    return end;
}

QString jobEndProblem(const QString& queue, int jobId, std::chrono::milliseconds bound,
                      const JobEnd& end)
{
    const QString reason =
        end.reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(end.reason);
    switch (end.state) {
    case JobEnd::State::Completed:
        return QString();
    case JobEnd::State::Canceled:
        return QStringLiteral("job %1 on print queue %2 was cancelled before it completed%3")
            .arg(jobId)
            .arg(queue, reason);
    case JobEnd::State::Aborted:
        return QStringLiteral("print queue %1 aborted job %2%3").arg(queue).arg(jobId).arg(reason);
    case JobEnd::State::Gone:
        return QStringLiteral("print queue %1 keeps no record of job %2, so whether it printed "
                              "is not known (the print system keeps no job history)")
            .arg(queue)
            .arg(jobId);
    case JobEnd::State::TimedOut:
        break;
    }
    // Reads, for example, "print queue Q did not complete job 7 within 10 s (Offline); the job is
    // cancelled". Without a reason the bracketed part is missing.
    return QStringLiteral("print queue %1 did not complete job %2 within %3%4; %5")
        .arg(queue)
        .arg(jobId)
        .arg(seconds(bound), reason,
             end.cancelled ? QStringLiteral("the job is cancelled")
                           : QStringLiteral("the job could not be cancelled"));
}

std::optional<std::chrono::milliseconds> jobTimeoutFromSetting(const QString& value)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return kDefaultJobTimeout;
    // Nine digits at most keep the number below the limit of int, so toInt cannot overflow. " 15 "
    // gives 15 s, while "-1", "1.5" and "10s" give nullopt.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return std::chrono::seconds(text.toInt());
}

} // namespace kvl::print
