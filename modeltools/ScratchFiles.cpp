/*
 * Keeps two runs from working in one folder at once and clears away scratch files that interrupted
 * runs left there. FolderWork locks the folder's own descriptor on construction and keeps it until
 * destruction; the clearing depends on that lock, because a matching file could otherwise belong
 * to a run still at work. The free functions supply the scratch name and the permissions for a new
 * file.
 */
#include "modeltools/ScratchFiles.h"

#include "common/FolderFiles.h"
#include "modeltools/ModelFileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl::modeltools
{

namespace
{

// The umask as the kernel reports it, without changing it for other threads meanwhile.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            // The mask is written in octal: "Umask:", a tab and "0022" give 022, which is 18.
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask);
        }
    }
    // The call can report the mask only by replacing it, so a second call puts the old one back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

FolderWork::FolderWork(const QString& folder) : m_folder(folder)
{
    // Close-on-exec keeps a started program from inheriting the descriptor, and with it the lock.
    // A folder that cannot be opened leaves held() false without throwing.
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return;
    // Saved first, since close() may overwrite errno.
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    // Only this error means another holder; after any other the object exists without a lock.
    if (error == EWOULDBLOCK)
        throw ModelFileError(QStringLiteral("another db init or db convert is working in %1; "
                                            "nothing was changed")
                                 .arg(folder),
                             0);
}

FolderWork::~FolderWork()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList FolderWork::removeLeftScratchFiles() const
{
    if (!held())
        return {};
    // Matches the model file's name followed by, say, ".a1B2c3.tmp" or ".a1B2c3.tmp-journal";
    // escaping makes the dots in the name literal.
    static const QRegularExpression scratch(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}\\.tmp(-journal)?$")
            .arg(QRegularExpression::escape(QFileInfo(modelDatabasePath(m_folder)).fileName())));
    QStringList removed;
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!scratch.match(name).hasMatch())
            continue;
        // Only plain files: a link of that name points at something this run did not make.
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isSymLink())
            continue;
        // A file that cannot be removed is just absent from the result.
        if (QFile::remove(path))
            removed << path;
    }
    return removed;
}

QString scratchTemplate(const QString& folder)
{
    // QTemporaryFile replaces the six X; the outcome must keep fitting the pattern in
    // removeLeftScratchFiles.
    return modelDatabasePath(folder) + QStringLiteral(".XXXXXX.tmp");
}

QFileDevice::Permissions newFilePermissions()
{
    // A umask of 027 gives 0640: the owner reads and writes, the group reads.
    const mode_t mode = 0666 & ~currentUmask();
    QFileDevice::Permissions permissions;
    const std::pair<mode_t, QFileDevice::Permissions> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner | QFileDevice::ReadUser},
        {S_IWUSR, QFileDevice::WriteOwner | QFileDevice::WriteUser},
        {S_IRGRP, QFileDevice::ReadGroup},
        {S_IWGRP, QFileDevice::WriteGroup},
        {S_IROTH, QFileDevice::ReadOther},
        {S_IWOTH, QFileDevice::WriteOther}};
    for (const auto& [bit, permission] : bits)
        if (mode & bit)
            permissions |= permission;
    return permissions;
}

} // namespace kvl::modeltools
