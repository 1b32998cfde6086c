#pragma once

#include <QString>

typedef struct _http_s http_t;

namespace kvl::print
{

// How long the print system may take to accept a connection, and to answer each request once
// it has been sent. A scheduler that accepts and never answers would otherwise hold a label
// for about a minute, and the host with it.
constexpr int SchedulerBoundMs = 5000;

// This thread's connection to the print system's scheduler (cupsServer(), ippPort(),
// cupsEncryption(): a domain socket or host:port alike), made once and used again by every
// request of this thread, so that a label pays no connect. Every wait on it for an answer
// gives up after the bound. A connection that the scheduler closed while idle, or that failed
// in an earlier request, is made afresh. Throws SurfaceError ("the print system does not
// answer (...)") when no connection comes up within the bound.
http_t* schedulerConnection();

// After a request on schedulerConnection() failed: whether the scheduler did not answer (the
// bound ran out, or the connection broke) rather than refused the request. When it did not,
// the connection is dropped, so that the next request connects again.
bool schedulerFellSilent();

// "the print system does not answer (<server>)", the server as this process reaches it
// (a socket path, or host:port).
QString schedulerSilence();

// The scheduler as this process reaches it: a socket path, or host:port.
QString schedulerName();

// The print system's folder of settings on this machine, as libcups finds it: CUPS_SERVERROOT,
// else /etc/cups.
QString serverRoot();

} // namespace kvl::print
