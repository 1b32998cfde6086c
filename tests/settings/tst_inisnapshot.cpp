// A label's version of info.ini: one complete version per request, held while the file is
// replaced or saved in place, never one caught half saved, a bounded wait for a file that
// keeps changing, and no look at the file for the request's reads.

#include "settings/IniFile.h"
#include "settings/IniRequest.h"
#include "tests/support/InPlaceSave.h"
#include "tests/support/TestFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <cstdio>

using namespace kvl::settings;

namespace
{

// Two versions of one layout; every section holds the version's mark, so that a file cut
// anywhere, or two versions mixed, shows in the values.
QByteArray version(char mark)
{
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "[Fixed_txt" + QByteArray::number(i) + "]\nValue=version " + mark +
                "\nXXXX=" + QByteArray::number(100 * i) + "\n\n";
    return text;
}

const QStringList Sections = {QStringLiteral("Fixed_txt0"), QStringLiteral("Fixed_txt20"),
                              QStringLiteral("Fixed_txt39")};

void saveByRename(const QString& path, const QByteArray& bytes)
{
    QFile file(path + QStringLiteral(".new"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QCOMPARE(::rename(QFile::encodeName(file.fileName()).constData(),
                      QFile::encodeName(path).constData()),
             0);
}

// The version whose mark every section of the request holds; 0 when they differ or are empty.
char markOf(const QString& file, bool inRequest)
{
    char mark = 0;
    for (const QString& section : Sections) {
        const QString value = inRequest ? requestIniValue(section, QStringLiteral("Value"), file)
                                        : GetIniValue(section, QStringLiteral("Value"), file);
        if (!value.startsWith(QLatin1String("version ")) || value.size() != 9)
            return 0;
        const char here = value.back().toLatin1();
        if (mark != 0 && here != mark)
            return 0;
        mark = here;
    }
    return mark;
}

} // namespace

class TestIniSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void holdsOneVersion_data();
    void holdsOneVersion();
    void neverTakesAHalfSave();
    void fileThatKeepsChanging();
    void oneLookPerRequest_data();
    void oneLookPerRequest();
    void missingFile();

private:
    kvl::test::TestFolder m_aged;
    kvl::test::TestFolder m_folder;
};

void TestIniSnapshot::initTestCase()
{
    m_aged.write(QStringLiteral("info.ini"), version('A'));
    // Older than the racy window: its stamp then stands for its bytes.
    QThread::msleep(2100);
}

void TestIniSnapshot::holdsOneVersion_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("replaced by rename") << false;
    QTest::newRow("saved in place") << true;
}

void TestIniSnapshot::holdsOneVersion()
{
    QFETCH(bool, inPlace);
    const QString file = m_folder.file(QStringLiteral("holds.ini"));
    m_folder.write(QStringLiteral("holds.ini"), version('A'));
    {
        const IniRequest request(file);
        QVERIFY(request.snapshot().settled());
        QCOMPARE(markOf(file, true), 'A');
        if (inPlace)
            kvl::test::saveInPlace(file, version('B'));
        else
            saveByRename(file, version('B'));
        // The request keeps its version; a read outside it sees the file as it is now.
        QCOMPARE(markOf(file, true), 'A');
        QCOMPARE(markOf(file, false), 'B');
        QCOMPARE(requestIniValue(QStringLiteral("Fixed_txt39"), QStringLiteral("XXXX"), file),
                 QStringLiteral("3900"));
    }
    // The next request takes the new version.
    const IniRequest next(file);
    QCOMPARE(markOf(file, true), 'B');
}

void TestIniSnapshot::neverTakesAHalfSave()
{
    const QString file = m_folder.file(QStringLiteral("saved.ini"));
    m_folder.write(QStringLiteral("saved.ini"), version('A'));
    int settled = 0;
    int halfSeenOutside = 0;
    {
        const kvl::test::InPlaceSaver saver(file, version('A'), version('B'),
                                            std::chrono::milliseconds(50));
        for (int i = 0; i < 60; ++i) {
            const IniRequest request(file);
            if (request.snapshot().settled()) {
                ++settled;
                QVERIFY2(markOf(file, true) != 0, qPrintable(QStringLiteral("request %1").arg(i)));
            }
            // Reads outside a request follow the file, half saved or not.
            for (int j = 0; j < 20; ++j)
                halfSeenOutside += markOf(file, false) == 0;
        }
        QVERIFY(saver.saves > 10);
    }
    QVERIFY(settled > 30);
    qInfo("%d of 60 requests settled; %d of 1200 reads outside a request met a half-saved file",
          settled, halfSeenOutside);
}

void TestIniSnapshot::fileThatKeepsChanging()
{
    const QString file = m_folder.file(QStringLiteral("changing.ini"));
    m_folder.write(QStringLiteral("changing.ini"), version('A'));
    const kvl::test::InPlaceSaver saver(file, version('A'), version('B'),
                                        std::chrono::milliseconds(3));
    QElapsedTimer timer;
    timer.start();
    const IniRequest request(file);
    const qint64 waited = timer.elapsed();
    QVERIFY(!request.snapshot().settled());
    QVERIFY(request.snapshot().unsettledReason().contains(QLatin1String("keeps changing")));
    QVERIFY(request.snapshot().unsettledReason().contains(file));
    try {
        requireSettingsFile(file);
        QFAIL("a file that keeps changing was taken for the label");
    } catch (const SettingsFileError& e) {
        QVERIFY(QString::fromStdString(e.what()).contains(QLatin1String("keeps changing")));
    }
    // Bounded: about the rule's second, not until the file rests (the slack is for a loaded
    // machine).
    QVERIFY2(waited >= 900 && waited < 5000, qPrintable(QString::number(waited)));
}

void TestIniSnapshot::oneLookPerRequest_data()
{
    QTest::addColumn<bool>("aged");
    QTest::addColumn<qint64>("reads");
    // Just written: two reads a little apart; aged: its kept bytes, once read.
    QTest::newRow("just written") << false << qint64(2);
    QTest::newRow("unchanged for long") << true << qint64(0);
}

void TestIniSnapshot::oneLookPerRequest()
{
    QFETCH(bool, aged);
    QFETCH(qint64, reads);
    const QString file =
        aged ? m_aged.file(QStringLiteral("info.ini")) : m_folder.file(QStringLiteral("fresh.ini"));
    if (!aged)
        m_folder.write(QStringLiteral("fresh.ini"), version('A'));
    else
        QCOMPARE(markOf(file, false), 'A'); // kept from here on

    const qint64 before = iniFileReads();
    const IniRequest request(file);
    QCOMPARE(iniFileReads() - before, reads);
    // A label's worth of reads costs nothing more.
    for (int i = 0; i < 830; ++i)
        QCOMPARE(requestIniValue(QStringLiteral("Fixed_txt") + QString::number(i % 40),
                                 QStringLiteral("Value"), file),
                 QStringLiteral("version A"));
    QCOMPARE(iniFileReads() - before, reads);
}

void TestIniSnapshot::missingFile()
{
    const QString file = m_folder.file(QStringLiteral("missing.ini"));
    const IniRequest request(file);
    QVERIFY(request.snapshot().settled());
    QVERIFY(!request.snapshot().found());
    QVERIFY_THROWS_EXCEPTION(SettingsFileError, requireSettingsFile(file));
    // A file that appears during the request is not part of its version.
    m_folder.write(QStringLiteral("missing.ini"), version('A'));
    QCOMPARE(requestIniValue(QStringLiteral("Fixed_txt0"), QStringLiteral("Value"), file),
             QString());
    QCOMPARE(GetIniValue(QStringLiteral("Fixed_txt0"), QStringLiteral("Value"), file),
             QStringLiteral("version A"));
}

QTEST_GUILESS_MAIN(TestIniSnapshot)
#include "tst_inisnapshot.moc"
