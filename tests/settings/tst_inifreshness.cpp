// The settings reader reuses the bytes of an unchanged file, and only of an unchanged one:
// edits of the same size within one second show at the very next read, whatever they leave
// of the file's time stamps; files beyond the size cap read as missing.

#include "common/FileStamp.h"
#include "settings/IniFile.h"
#include "settings/IniParse.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <limits>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

using kvl::settings::GetIniValue;
using kvl::settings::iniFileReads;

namespace
{

// Same size as each other, so that only the content tells them apart.
const QByteArray Before = "[Fixed_txt0]\r\nValue=1\r\nFontName=\xB1\xBC\xB8\xB2\r\n";
const QByteArray After = "[Fixed_txt0]\r\nValue=2\r\nFontName=\xB1\xBC\xB8\xB2\r\n";

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

struct stat statOf(const QString& path)
{
    struct stat info = {};
    ::lstat(encoded(path).constData(), &info);
    return info;
}

void setTimes(const QString& path, const timespec& accessed, const timespec& modified)
{
    const timespec times[2] = {accessed, modified};
    QCOMPARE(::utimensat(AT_FDCWD, encoded(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

timespec secondsAgo(double seconds)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long total = static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec -
                            static_cast<long long>(seconds * 1e9);
    return {static_cast<time_t>(total / 1'000'000'000), static_cast<long>(total % 1'000'000'000)};
}

} // namespace

class TestIniFreshness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void trustsOnlyOldFineStamps_data();
    void trustsOnlyOldFineStamps();
    void readsAnUnchangedFileOnce();
    void readsEveryTime_data();
    void readsEveryTime();
    void seesEditsAtTheNextRead_data();
    void seesEditsAtTheNextRead();
    void capsTheFileSize_data();
    void capsTheFileSize();

private:
    // A file written before the test's pause, so that its stamps are trusted when read.
    QString agedFile(const QString& name) const { return m_aged.file(name); }
    bool stampsTrustedHere() const;

    kvl::test::TestFolder m_aged;
    kvl::test::TestFolder m_folder;
};

void TestIniFreshness::initTestCase()
{
    // One file per edit below, and the pair a symbolic link switches between.
    for (const char* name :
         {"in place", "write time set back", "bytes changed in place", "replaced by rename",
          "removed", "replaced by a directory", "replaced by a FIFO", "emptied",
          "grown past the cap", "a.ini", "b.ini", "unchanged"})
        writeFile(agedFile(QString::fromLatin1(name)), Before);
    writeFile(agedFile("b.ini"), After);
    // Larger than what is kept: the section first, then a comment to past 1 MB.
    writeFile(agedFile("large.ini"), Before + "; " + QByteArray(1024 * 1024, 'x') + "\n");
    // Older than the racy window before anything reads them.
    QThread::msleep(2100);
}

bool TestIniFreshness::stampsTrustedHere() const
{
    struct statfs fs = {};
    if (::statfs(encoded(m_aged.path()).constData(), &fs) != 0)
        return false;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return kvl::stampStaysTrue(kvl::FileStamp::of(statOf(agedFile("unchanged"))), long(fs.f_type),
                               now);
}

void TestIniFreshness::trustsOnlyOldFineStamps_data()
{
    QTest::addColumn<long>("fileSystem");
    QTest::addColumn<double>("writtenAgo");
    QTest::addColumn<double>("changedAgo");
    QTest::addColumn<bool>("wholeSeconds");
    QTest::addColumn<bool>("trusted");

    const long ext4 = EXT4_SUPER_MAGIC;
    QTest::newRow("ext4, an hour old") << ext4 << 3600.0 << 3600.0 << false << true;
    QTest::newRow("tmpfs, 2.5 s old") << long(TMPFS_MAGIC) << 2.5 << 2.5 << false << true;
    QTest::newRow("xfs, 10 s old") << long(XFS_SUPER_MAGIC) << 10.0 << 10.0 << false << true;
    QTest::newRow("changed 1.9 s ago") << ext4 << 3600.0 << 1.9 << false << false;
    QTest::newRow("written 1.9 s ago") << ext4 << 1.9 << 1.9 << false << false;
    QTest::newRow("written in the future") << ext4 << -60.0 << 3600.0 << false << false;
    QTest::newRow("whole seconds (ext3)") << ext4 << 3600.0 << 3600.0 << true << false;
    QTest::newRow("NFS") << long(NFS_SUPER_MAGIC) << 3600.0 << 3600.0 << false << false;
    QTest::newRow("FAT") << long(MSDOS_SUPER_MAGIC) << 3600.0 << 3600.0 << false << false;
    QTest::newRow("FUSE") << long(FUSE_SUPER_MAGIC) << 3600.0 << 3600.0 << false << false;
    QTest::newRow("SMB") << long(SMB2_SUPER_MAGIC) << 3600.0 << 3600.0 << false << false;
}

void TestIniFreshness::trustsOnlyOldFineStamps()
{
    QFETCH(long, fileSystem);
    QFETCH(double, writtenAgo);
    QFETCH(double, changedAgo);
    QFETCH(bool, wholeSeconds);
    QFETCH(bool, trusted);

    kvl::FileStamp stamp;
    stamp.modified = secondsAgo(writtenAgo);
    stamp.changed = secondsAgo(changedAgo);
    if (wholeSeconds) {
        stamp.modified.tv_nsec = 0;
        stamp.changed.tv_nsec = 0;
    } else {
        // Never a whole second by chance.
        stamp.modified.tv_nsec |= 1;
        stamp.changed.tv_nsec |= 1;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    QCOMPARE(kvl::stampStaysTrue(stamp, fileSystem, now), trusted);

    // Stamps that a program set far off do not overflow the comparison.
    stamp.modified = {std::numeric_limits<time_t>::min(), 1};
    QVERIFY(!kvl::stampStaysTrue(stamp, fileSystem, {std::numeric_limits<time_t>::max(), 0}));
}

void TestIniFreshness::readsAnUnchangedFileOnce()
{
    if (!stampsTrustedHere())
        QSKIP("the temporary folder's file system keeps coarse time stamps: every read reads");
    const QString file = agedFile("unchanged");
    QCOMPARE(GetIniValue("Fixed_txt0", "Value", file), "1");
    const qint64 reads = iniFileReads();
    // Other keys, other letter case, a Korean value, a missing key: all from the kept bytes.
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(GetIniValue("fixed_TXT0", "value", file), "1");
        QCOMPARE(GetIniValue("Fixed_txt0", "FontName", file), u"굴림"_qs);
        QCOMPARE(GetIniValue("Fixed_txt0", "Missing", file), "");
        QCOMPARE(GetIniValue("Nowhere", "Value", file), "");
    }
    QCOMPARE(iniFileReads(), reads);
    // The same answers as a reader that sees only the bytes.
    QCOMPARE(GetIniValue("Fixed_txt0", "FontName", file),
             kvl::settings::findIniValue(Before, u"Fixed_txt0", u"FontName"));
    // Forgotten: read once more, then kept again.
    kvl::settings::forgetSettingsFiles();
    QCOMPARE(GetIniValue("Fixed_txt0", "Value", file), "1");
    QCOMPARE(GetIniValue("Fixed_txt0", "Value", file), "1");
    QCOMPARE(iniFileReads(), reads + 1);
}

void TestIniFreshness::readsEveryTime_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("written just now") << "recent";
    QTest::newRow("larger than 1 MB") << "large";
}

void TestIniFreshness::readsEveryTime()
{
    QFETCH(QString, kind);
    QString file = agedFile("large.ini");
    if (kind == "recent") {
        file = m_folder.file("recent.ini");
        writeFile(file, Before);
    }
    const qint64 reads = iniFileReads();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(GetIniValue("Fixed_txt0", "Value", file), "1");
    QCOMPARE(iniFileReads(), reads + 3);
}

void TestIniFreshness::seesEditsAtTheNextRead_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rewritten in place") << "in place"
                                        << "2";
    // What a copy that keeps times does: only the change time tells.
    QTest::newRow("rewritten, write time set back") << "write time set back"
                                                    << "2";
    QTest::newRow("one byte changed in place, write time set back") << "bytes changed in place"
                                                                    << "2";
    QTest::newRow("replaced by rename, write time copied") << "replaced by rename"
                                                           << "2";
    QTest::newRow("link switched to another old file") << "link"
                                                       << "2";
    QTest::newRow("removed") << "removed"
                             << "";
    QTest::newRow("replaced by a directory") << "replaced by a directory"
                                             << "";
    QTest::newRow("replaced by a FIFO") << "replaced by a FIFO"
                                        << "";
    QTest::newRow("emptied, write time set back") << "emptied"
                                                  << "";
    QTest::newRow("grown past the cap") << "grown past the cap"
                                        << "";
}

void TestIniFreshness::seesEditsAtTheNextRead()
{
    QFETCH(QString, edit);
    QFETCH(QString, expected);

    QString file = agedFile(edit);
    if (edit == "link") {
        file = agedFile("current.ini");
        QCOMPARE(::symlink("a.ini", encoded(file).constData()), 0);
    }
    // Read twice: the second read is the one that may come from the kept bytes.
    QCOMPARE(GetIniValue("Fixed_txt0", "Value", file), "1");
    QCOMPARE(GetIniValue("Fixed_txt0", "Value", file), "1");

    const struct stat old = statOf(file);
    if (edit == "in place") {
        writeFile(file, After);
    } else if (edit == "write time set back") {
        writeFile(file, After);
        setTimes(file, old.st_atim, old.st_mtim);
    } else if (edit == "bytes changed in place") {
        const int fd = ::open(encoded(file).constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::pwrite(fd, "2", 1, Before.indexOf("1")), ssize_t(1));
        ::close(fd);
        setTimes(file, old.st_atim, old.st_mtim);
    } else if (edit == "replaced by rename") {
        const QString next = file + ".new";
        writeFile(next, After);
        setTimes(next, old.st_atim, old.st_mtim);
        QCOMPARE(::rename(encoded(next).constData(), encoded(file).constData()), 0);
    } else if (edit == "link") {
        QVERIFY(QFile::remove(file));
        QCOMPARE(::symlink("b.ini", encoded(file).constData()), 0);
    } else if (edit == "removed") {
        QVERIFY(QFile::remove(file));
    } else if (edit == "replaced by a directory") {
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
    } else if (edit == "replaced by a FIFO") {
        QVERIFY(QFile::remove(file));
        QCOMPARE(::mkfifo(encoded(file).constData(), 0600), 0);
    } else if (edit == "emptied") {
        writeFile(file, QByteArray());
        setTimes(file, old.st_atim, old.st_mtim);
    } else if (edit == "grown past the cap") {
        QCOMPARE(::truncate(encoded(file).constData(), kvl::settings::MaxIniFileBytes + 1), 0);
    }
    // The first read after the edit looks at the kept file, the second reads anew.
    for (int read = 0; read < 2; ++read)
        QCOMPARE(GetIniValue("Fixed_txt0", "Value", file), expected);
}

void TestIniFreshness::capsTheFileSize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("expected");
    const qint64 cap = kvl::settings::MaxIniFileBytes;
    QTest::newRow("exactly the cap") << cap << "v";
    QTest::newRow("one byte more") << cap + 1 << "";
    QTest::newRow("1 GB, sparse") << (qint64(1) << 30) << "";
}

void TestIniFreshness::capsTheFileSize()
{
    QFETCH(qint64, size);
    QFETCH(QString, expected);
    // The value at the start, then a hole of zero bytes up to the size.
    const QString file = m_folder.file("big.ini");
    writeFile(file, "[s]\nk=v\n");
    QCOMPARE(::truncate(encoded(file).constData(), off_t(size)), 0);
    QCOMPARE(GetIniValue("s", "k", file), expected);
    QFile::remove(file);
}

QTEST_GUILESS_MAIN(TestIniFreshness)
#include "tst_inifreshness.moc"
