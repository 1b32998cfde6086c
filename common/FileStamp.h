#pragma once

#include <QByteArray>

#include <ctime>
#include <optional>
#include <sys/stat.h>

namespace kvl
{

// What stat tells of a file's identity, size and last changes, to the nanosecond.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}; // mtime: the content was written
    timespec changed{};  // ctime: content or attributes changed; no program can set it back

    static FileStamp of(const struct stat& info);
    friend bool operator==(const FileStamp& a, const FileStamp& b);
};

// A file changed this recently is read again at every use: within one tick of the kernel's
// clock a second edit of the same size leaves the whole stamp as it was.
inline constexpr long long RacyChangeNanoseconds = 2'000'000'000;

// True when the file's last change and last write lie at least RacyChangeNanoseconds before
// readStart.
bool changedBefore(const FileStamp& stamp, const timespec& readStart);

// True when bytes read at readStart (CLOCK_REALTIME, taken before the file was opened) stand
// for the file for as long as its stamp stays the same: its file system is one that keeps
// time stamps to the nanosecond (by the type that fstatfs reports, and the stamp does carry
// nanoseconds), and its last change and last write lie at least RacyChangeNanoseconds
// before the read. A network or removable file system is never trusted: its stamps may be
// cached or kept to the second.
bool stampStaysTrue(const FileStamp& stamp, long fileSystemType, const timespec& readStart);

// The same rule for a file named by its path, for a cache that keeps what it made of a file
// (not its bytes) while the file stays the same version.
// Now on the clock that file times come from: take it before the file is opened.
timespec fileClockNow();
// The stamp of the file at path, a symbolic link followed; nullopt when it cannot be stat'ed.
std::optional<FileStamp> stampOf(const QByteArray& path);
// stampStaysTrue for the file system that holds path.
bool stampStaysTrue(const QByteArray& path, const FileStamp& stamp, const timespec& readStart);

} // namespace kvl
