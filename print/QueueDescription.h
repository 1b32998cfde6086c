#pragma once

#include <QString>

namespace kvl::print
{

// Where a queue's driver description (PPD) is to be read, or why there is none.
struct QueueDescription {
    // The file; "" when the scheduler has no description for the queue.
    QString path;
    // The scheduler's answer when there is none (404 for a raw queue).
    int httpStatus = 200;
};

// The driver description of a queue. From a scheduler on this machine whose files this process
// may read, the scheduler's own file, with no request; else a copy fetched on this thread's
// connection to the scheduler and kept for the queue's later jobs, fetched again only when the
// scheduler has a newer one. Throws SurfaceError when the scheduler does not answer.
QueueDescription queueDescription(const QString& queue);

} // namespace kvl::print
