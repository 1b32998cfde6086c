#include "render/PictureFile.h"

#include "common/FileDescriptor.h"
#include "render/PrintingSurface.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl::render
{

namespace
{

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw SurfaceError(QStringLiteral("cannot load picture %1: %2").arg(path, reason));
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file's bytes, at most limit + 1 of them so that a file that grew beyond the limit after
// its size was taken is still told apart.
QByteArray readBytes(const QString& path, int fd, qint64 limit)
{
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(path, systemError());
        if (got == 0)
            return bytes;
        bytes.append(chunk, got);
        if (bytes.size() > limit)
            fail(path, QStringLiteral("larger than %1 bytes").arg(limit));
    }
}

} // namespace

QImage readPictureFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0'))
        fail(path, QStringLiteral("no such file"));
    // Not blocking on open: a FIFO under the name would otherwise wait for a writer forever.
    const FileDescriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        fail(path, systemError());
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        fail(path, systemError());
    if (!S_ISREG(info.st_mode))
        fail(path, QStringLiteral("not a regular file"));
    if (info.st_size > kMaxPictureFileBytes)
        fail(path, QStringLiteral("larger than %1 bytes").arg(kMaxPictureFileBytes));

    QByteArray bytes = readBytes(path, fd.get(), kMaxPictureFileBytes);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    QImage image = reader.read();
    if (image.isNull())
        fail(path, reader.errorString());
    return image;
}

} // namespace kvl::render
