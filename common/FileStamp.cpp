#include "common/FileStamp.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace kvl
{

namespace
{

// True when later lies at least the racy window after earlier. Stamps can be anything a
// program set (year 1 or 9999), so the seconds are subtracted with an overflow check.
bool outsideRacyWindow(const timespec& later, const timespec& earlier)
{
    long long seconds = 0;
    if (__builtin_sub_overflow(static_cast<long long>(later.tv_sec),
                               static_cast<long long>(earlier.tv_sec), &seconds))
        return false;
    if (seconds < 0)
        return false;
    if (seconds > RacyChangeNanoseconds / 1'000'000'000 + 1)
        return true;
    const long long nanos = seconds * 1'000'000'000 + (later.tv_nsec - earlier.tv_nsec);
    return nanos >= RacyChangeNanoseconds;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Local file systems that keep nanosecond time stamps. ext2 and ext3 share the type of
// ext4 but keep whole seconds in small inodes: those stamps carry no nanoseconds.
bool keepsFineStamps(long type)
{
    switch (static_cast<unsigned long>(type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

FileStamp FileStamp::of(const struct stat& info)
{
    FileStamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    stamp.changed = info.st_ctim;
    return stamp;
}

bool operator==(const FileStamp& a, const FileStamp& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}

bool changedBefore(const FileStamp& stamp, const timespec& readStart)
{
    return outsideRacyWindow(readStart, stamp.modified) &&
           outsideRacyWindow(readStart, stamp.changed);
}

bool stampStaysTrue(const FileStamp& stamp, long fileSystemType, const timespec& readStart)
{
    if (!keepsFineStamps(fileSystemType))
        return false;
    if (stamp.modified.tv_nsec == 0 && stamp.changed.tv_nsec == 0)
        return false; // whole seconds: a coarse file system whatever its type says
    return changedBefore(stamp, readStart);
}

timespec fileClockNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

std::optional<FileStamp> stampOf(const QByteArray& path)
{
    struct stat info {
    };
    if (::stat(path.constData(), &info) != 0)
        return std::nullopt;
    return FileStamp::of(info);
}

bool stampStaysTrue(const QByteArray& path, const FileStamp& stamp, const timespec& readStart)
{
    struct statfs fileSystem {
    };
    if (::statfs(path.constData(), &fileSystem) != 0)
        return false;
    return stampStaysTrue(stamp, static_cast<long>(fileSystem.f_type), readStart);
}

} // namespace kvl
