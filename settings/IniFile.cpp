#include "settings/IniFile.h"

#include "common/FileDescriptor.h"
#include "common/FileStamp.h"
#include "settings/IniFileRead.h"
#include "settings/IniIndex.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace kvl::settings
{

namespace
{

using kvl::FileDescriptor;

// Reads up to capacity bytes; fewer only at the end of the file or on a read error.
qsizetype readFully(int fd, char* buffer, qsizetype capacity)
{
    qsizetype done = 0;
    while (done < capacity) {
        const ssize_t got = ::read(fd, buffer + done, static_cast<size_t>(capacity - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// The indexed bytes of the few settings files in use, each with the stamp it was read at.
// A host reads one info.ini; a handful covers tools that look at several folders.
class IndexCache
{
public:
    // True when bytes of the file at path are kept, whatever their stamp.
    bool holds(const QByteArray& path)
    {
        const std::lock_guard lock(m_mutex);
        return std::any_of(m_files.begin(), m_files.end(),
                           [&](const Entry& e) { return e.path == path; });
    }

    std::shared_ptr<const IniIndex> find(const QByteArray& path, const kvl::FileStamp& stamp)
    {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_files.begin(); it != m_files.end(); ++it) {
            if (it->path != path)
                continue;
            if (!(it->stamp == stamp)) {
                m_files.erase(it);
                return nullptr;
            }
            std::rotate(m_files.begin(), it, it + 1); // most recently used first
            return m_files.front().index;
        }
        return nullptr;
    }

    void store(const QByteArray& path, const kvl::FileStamp& stamp,
               std::shared_ptr<const IniIndex> index)
    {
        const std::lock_guard lock(m_mutex);
        eraseLocked(path);
        m_files.insert(m_files.begin(), Entry{path, stamp, std::move(index)});
        qint64 bytes = 0;
        for (auto it = m_files.begin(); it != m_files.end(); ++it) {
            bytes += it->stamp.size;
            if (it - m_files.begin() >= MaxFiles || bytes > MaxIniFileBytes) {
                m_files.erase(it, m_files.end());
                break;
            }
        }
    }

    void forget(const QByteArray& path)
    {
        const std::lock_guard lock(m_mutex);
        eraseLocked(path);
    }

    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_files.clear();
    }

private:
    static constexpr qsizetype MaxFiles = 4;
    struct Entry {
        QByteArray path;
        kvl::FileStamp stamp;
        std::shared_ptr<const IniIndex> index;
    };

    void eraseLocked(const QByteArray& path)
    {
        std::erase_if(m_files, [&](const Entry& e) { return e.path == path; });
    }

    std::mutex m_mutex;
    std::vector<Entry> m_files;
};

IndexCache& cache()
{
    static IndexCache instance;
    return instance;
}

std::atomic<qint64> g_fileReads{0};

// Larger files (far larger than any layout) are read at every call, so that what is kept
// stays small: the bytes and about 20 bytes per header.
constexpr qsizetype MaxKeptFileBytes = 1024 * 1024;

// Reads and indexes the file; keeps it for the next calls when its stamp can be trusted.
SettingsFileRead readFile(const QByteArray& path, IniIndex::Scan scan)
{
    SettingsFileRead result;
    // Taken before the file is opened: a write after this moment gives a later stamp.
    const timespec readStart = kvl::fileClockNow();

    // Not blocking on open: a FIFO or device under the name must not stall the label.
    const FileDescriptor fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        cache().forget(path);
        // A settings file that cannot be opened holds no value, as an empty one.
        struct stat info = {};
        if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_size > MaxIniFileBytes)
            return result;
        result.found = true;
        result.steady = true;
        result.stamp = kvl::FileStamp::of(info);
        result.trusted = kvl::stampStaysTrue(path, result.stamp, readStart);
        result.index = std::make_shared<const IniIndex>(QByteArray());
        return result;
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxIniFileBytes) {
        cache().forget(path);
        return result;
    }
    result.found = true;
    result.stamp = kvl::FileStamp::of(info);

    // Checked before the read; the read must then find exactly the size that the stamp gives,
    // and the stamp must be the same after it.
    struct statfs fileSystem = {};
    const bool oldStamp =
        kvl::changedBefore(result.stamp, readStart) && ::fstatfs(fd.get(), &fileSystem) == 0 &&
        kvl::stampStaysTrue(result.stamp, static_cast<long>(fileSystem.f_type), readStart);

    // The whole file in one read, into memory of its own rather than a mapping: a mapped
    // file that another program shortens while it is scanned would end the host program.
    // A file rewritten meanwhile is read as far as it reaches; the next read sees the rest.
    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    const qsizetype size = readFully(fd.get(), bytes.data(), bytes.size());
    bytes.truncate(size);
    g_fileReads.fetch_add(1, std::memory_order_relaxed);

    struct stat after = {};
    result.steady = size == info.st_size && ::fstat(fd.get(), &after) == 0 &&
                    kvl::FileStamp::of(after) == result.stamp;
    result.trusted = oldStamp && result.steady;
    result.bytes = bytes;

    if (result.trusted && size <= MaxKeptFileBytes) {
        result.index = std::make_shared<const IniIndex>(std::move(bytes), IniIndex::Scan::Whole);
        cache().store(path, result.stamp, result.index);
        return result;
    }
    // Not kept: a single lookup looks for the headers only as far as the value needs.
    cache().forget(path);
    result.index = std::make_shared<const IniIndex>(std::move(bytes), scan);
    return result;
}

} // namespace

SettingsFileRead readSettingsFile(const QByteArray& path, IniIndex::Scan scan)
{
    // Only kept bytes need the look at the file before it is opened; a file read anew is
    // checked on its open descriptor.
    if (cache().holds(path)) {
        struct stat info = {};
        if (::stat(path.constData(), &info) != 0) {
            cache().forget(path);
            return SettingsFileRead();
        }
        const kvl::FileStamp stamp = kvl::FileStamp::of(info);
        if (auto index = cache().find(path, stamp)) {
            SettingsFileRead kept;
            kept.found = kept.steady = kept.trusted = true;
            kept.stamp = stamp;
            kept.index = std::move(index);
            return kept;
        }
    }
    return readFile(path, scan);
}

QString GetIniValue(const QString& section, const QString& key, const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    if (path.isEmpty() || path.contains('\0')) // a NUL would end the name early
        return QString();
    try {
        const SettingsFileRead read = readSettingsFile(path, IniIndex::Scan::OneLookup);
        return read.index ? read.index->value(section, key) : QString();
    } catch (const std::bad_alloc&) {
        return QString(); // a file too large to hold in memory holds no readable setting
    }
}

bool isSettingsFile(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    if (path.isEmpty() || path.contains('\0'))
        return false;
    struct stat info = {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size <= MaxIniFileBytes;
}

qint64 iniFileReads()
{
    return g_fileReads.load(std::memory_order_relaxed);
}

void forgetSettingsFiles()
{
    cache().clear();
}

} // namespace kvl::settings
