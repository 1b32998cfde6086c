#include "print/Scheduler.h"

#include "render/PrintingSurface.h"

#include <QByteArray>
#include <QFile>

#include <cups/cups.h>

#include <poll.h>

namespace kvl::print
{

namespace
{

// One thread's connection and what it was made for: a changed server (cupsSetServer, a
// test's CUPS_SERVER) gets a connection of its own.
struct Connection {
    http_t* http = nullptr;
    QByteArray server;
    int port = 0;
    http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    bool gaveUp = false;

    ~Connection() { close(); }
    void close()
    {
        if (http)
            httpClose(http);
        http = nullptr;
    }
};

thread_local Connection t_connection;

constexpr int ContinueWaitMs = 1000;

// Called by libcups when an answer has not come within the bound: give up the wait.
int giveUp(http_t*, void* context)
{
    static_cast<Connection*>(context)->gaveUp = true;
    return 0;
}

// An idle connection has nothing to read; readable means the scheduler closed it (its keep-alive
// ran out, or it was restarted) or sent what no request asked for. One whose last exchange
// libcups left unfinished (an answer without a body, such as "not modified") would be made
// again by libcups without the bound on connecting.
bool idleAndOpen(http_t* http)
{
    if (httpGetState(http) != HTTP_STATE_WAITING)
        return false;
    const int fd = httpGetFd(http);
    if (fd < 0)
        return false;
    pollfd pfd{fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) == 0;
}

} // namespace

QString schedulerName()
{
    const QString server = QString::fromUtf8(cupsServer());
    if (server.startsWith(QLatin1Char('/')))
        return server;
    return QStringLiteral("%1:%2").arg(server).arg(ippPort());
}

QString schedulerSilence()
{
    return QStringLiteral("the print system does not answer (%1)").arg(schedulerName());
}

http_t* schedulerConnection()
{
    Connection& connection = t_connection;
    const QByteArray server = cupsServer();
    const int port = ippPort();
    const http_encryption_t encryption = cupsEncryption();
    if (connection.http && (connection.server != server || connection.port != port ||
                            connection.encryption != encryption || !idleAndOpen(connection.http)))
        connection.close();
    connection.gaveUp = false;
    if (connection.http)
        return connection.http;

    connection.http = httpConnect2(server.constData(), port, nullptr, AF_UNSPEC, encryption, 1,
                                   SchedulerBoundMs, nullptr);
    if (!connection.http)
        throw render::SurfaceError(schedulerSilence());
    connection.server = server;
    connection.port = port;
    connection.encryption = encryption;
    // libcups first waits up to a second for the scheduler's go-ahead on a request: the answer
    // gets the rest of the bound.
    httpSetTimeout(connection.http, (SchedulerBoundMs - ContinueWaitMs) / 1000.0, giveUp,
                   &connection);
    return connection.http;
}

bool schedulerFellSilent()
{
    Connection& connection = t_connection;
    if (!connection.http)
        return true;
    const bool silent = connection.gaveUp || httpError(connection.http) != 0;
    if (silent)
        connection.close();
    return silent;
}

QString serverRoot()
{
    const QByteArray root = qgetenv("CUPS_SERVERROOT");
    return root.isEmpty() ? QStringLiteral("/etc/cups") : QFile::decodeName(root);
}

} // namespace kvl::print
