#include "print/QueueDescription.h"

#include "print/Scheduler.h"
#include "render/PrintingSurface.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <map>
#include <memory>
#include <mutex>

// cupsGetPPD3 is marked deprecated with the rest of the PPD interface; it is the one call that
// finds the description of a class.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kvl::print
{

namespace
{

// A fetched copy and the scheduler's time of it.
struct Copy {
    std::unique_ptr<QTemporaryFile> file;
    time_t modified = 0;
};

std::mutex g_copiesMutex;
std::map<QString, Copy>& copies()
{
    static std::map<QString, Copy> fetched;
    return fetched;
}

// The scheduler's own file, as libcups uses it for a scheduler on this machine: its domain
// socket or localhost.
QString localFile(const QString& queue)
{
    const QByteArray server = cupsServer();
    if (!server.startsWith('/') && server != "localhost")
        return QString();
    const QString path = serverRoot() + QStringLiteral("/ppd/") + queue + QStringLiteral(".ppd");
    const QFileInfo info(path);
    return info.isFile() && info.isReadable() ? path : QString();
}

// A class has no description of its own: libcups finds that of one of its members.
QueueDescription ofClassMember(const QString& queue)
{
    char path[1024] = {};
    time_t modified = 0;
    const http_status_t status = cupsGetPPD3(schedulerConnection(), queue.toUtf8().constData(),
                                             &modified, path, sizeof path);
    if (status != HTTP_STATUS_OK && schedulerFellSilent())
        throw render::SurfaceError(schedulerSilence());
    if (status != HTTP_STATUS_OK)
        return {QString(), int(status)};
    QueueDescription description{QString::fromLocal8Bit(path), 200};
    // Kept as a fetched copy, so that the file lives as long as its parsed form may be used.
    auto file = std::make_unique<QTemporaryFile>();
    QFile fetched(description.path);
    const bool copied = file->open() && fetched.open(QIODevice::ReadOnly) &&
                        file->write(fetched.readAll()) == fetched.size() && file->flush();
    fetched.close();
    QFile::remove(description.path);
    if (!copied)
        throw render::SurfaceError(
            QStringLiteral("no room for the setup of print queue %1").arg(queue));
    description.path = file->fileName();
    std::lock_guard lock(g_copiesMutex);
    copies()[queue] = Copy{std::move(file), 0};
    return description;
}

} // namespace

QueueDescription queueDescription(const QString& queue)
{
    const QString local = localFile(queue);
    if (!local.isEmpty())
        return {local, 200};

    std::unique_lock lock(g_copiesMutex);
    Copy& copy = copies()[queue];
    if (!copy.file) {
        copy.file = std::make_unique<QTemporaryFile>();
        copy.modified = 0;
        if (!copy.file->open())
            throw render::SurfaceError(
                QStringLiteral("no room for the setup of print queue %1").arg(queue));
    }
    http_t* http = schedulerConnection();
    httpClearFields(http);
    if (copy.modified > 0)
        httpSetField(http, HTTP_FIELD_IF_MODIFIED_SINCE, httpGetDateString(copy.modified));
    const QByteArray resource = "/printers/" + queue.toUtf8() + ".ppd";
    // A copy is rewritten only when the scheduler sends a new one. The request is made here
    // rather than by cupsGetFd, which closes the connection after "not modified".
    http_status_t status = HTTP_STATUS_ERROR;
    if (httpGet(http, resource.constData()) == 0) {
        while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
    }
    QByteArray body;
    char buffer[16384];
    for (ssize_t n; (n = httpRead2(http, buffer, sizeof buffer)) > 0;) {
        if (status == HTTP_STATUS_OK)
            body.append(buffer, n);
    }
    if (status == HTTP_STATUS_NOT_MODIFIED)
        return {copy.file->fileName(), 200};
    if (status == HTTP_STATUS_OK) {
        copy.file->resize(0);
        copy.file->seek(0);
        if (copy.file->write(body) != body.size() || !copy.file->flush())
            throw render::SurfaceError(
                QStringLiteral("no room for the setup of print queue %1").arg(queue));
        copy.modified = httpGetDateTime(httpGetField(http, HTTP_FIELD_LAST_MODIFIED));
        return {copy.file->fileName(), 200};
    }
    copies().erase(queue);
    lock.unlock();
    if (schedulerFellSilent())
        throw render::SurfaceError(schedulerSilence());
    if (status == HTTP_STATUS_NOT_FOUND)
        return ofClassMember(queue);
    return {QString(), int(status)};
}

} // namespace kvl::print
