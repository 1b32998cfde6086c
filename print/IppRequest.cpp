/*
 * Builds IPP requests addressed to one queue or job and reads values out of the answers. The queue
 * and job variants assemble a local URI and pass it to newRequest, which adds the target and then
 * the user to the operation group. The caller adds further attributes and owns the request until
 * it is sent or deleted.
 */
#include "print/IppRequest.h"

#include <cups/cups.h>

namespace kvl::print
{

ipp_t* newRequest(ipp_op_t operation, const char* uriName, const char* uri)
{
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

ipp_t* newQueueRequest(ipp_op_t operation, const QString& queue)
{
    char uri[HTTP_MAX_URI];
    // The coding flag escapes the name, so a queue "a b" gives /printers/a%20b; port 0 leaves the
    // port out of the URI.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.toUtf8().constData());
    return newRequest(operation, "printer-uri", uri);
}

ipp_t* newJobRequest(ipp_op_t operation, int jobId)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/jobs/%d", jobId);
    return newRequest(operation, "job-uri", uri);
}

QString IppResponse::text(const char* name) const
{
    // IPP_TAG_ZERO accepts any value type, so text and URI attributes are both found.
    ipp_attribute_t* attribute = ipp ? ippFindAttribute(ipp, name, IPP_TAG_ZERO) : nullptr;
    return attribute ? QString::fromUtf8(ippGetString(attribute, 0, nullptr)) : QString();
}

QStringList IppResponse::keywords(const char* name) const
{
    QStringList values;
    ipp_attribute_t* attribute = ipp ? ippFindAttribute(ipp, name, IPP_TAG_KEYWORD) : nullptr;
    for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
        const QString value = QString::fromUtf8(ippGetString(attribute, i, nullptr));
        // Dropping "none" lets an empty list mean that there is nothing to report.
        if (value != QLatin1String("none"))
            values << value;
    }
    return values;
}

} // namespace kvl::print
