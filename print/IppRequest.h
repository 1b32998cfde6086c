#pragma once

#include <QString>
#include <QStringList>

#include <cups/ipp.h>

namespace kvl::print
{

// A request on one job or one queue (uriName "job-uri" or "printer-uri"), in the name of this
// process's user.
ipp_t* newRequest(ipp_op_t operation, const char* uriName, const char* uri);
// The same on the scheduler's queue of that name, and on its job of that id.
ipp_t* newQueueRequest(ipp_op_t operation, const QString& queue);
ipp_t* newJobRequest(ipp_op_t operation, int jobId);

// The scheduler's answer to a request, freed with it; ipp is null when none came.
struct IppResponse {
    ipp_t* ipp = nullptr;
    explicit IppResponse(ipp_t* response) : ipp(response) {}
    ~IppResponse() { ippDelete(ipp); }
    IppResponse(const IppResponse&) = delete;
    IppResponse& operator=(const IppResponse&) = delete;

    // The first value of a text attribute; "" without it.
    QString text(const char* name) const;
    // Every keyword of a multi-valued attribute but "none".
    QStringList keywords(const char* name) const;
};

} // namespace kvl::print
