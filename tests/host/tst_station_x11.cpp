// The built station as its own process under a real X server and window manager: scans from
// a pseudo-terminal reach the virtual label printer through a CUPS queue, the question about a
// repeated serial is answered with keys, a printer out of paper and a scanner pulled out and
// plugged in again are met as on the line. Screenshots of the window are kept as artefacts.
#include "tests/support/BarcodeReader.h"
#include "tests/support/LabelQueue.h"
#include "tests/support/StationUnderX.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

using namespace kvl::test;

namespace
{

const QString kModel = QStringLiteral("KM-450M-144H");
const QString kSerial = QStringLiteral("KM450M2612000123");

// Generous: the station, the scheduler and the virtual printer share two cores with the rest of
// the suite, in the sanitizer build too.
constexpr int kLabelMs = 60000;

bool waitFor(const std::function<bool()>& done, int timeoutMs = kLabelMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

QString artefact(const QString& name)
{
    QDir().mkpath(QStringLiteral(KVL_STATION_ARTEFACTS));
    return QStringLiteral(KVL_STATION_ARTEFACTS "/") + name;
}

} // namespace

class TestStationX11 : public QObject
{
    Q_OBJECT
    std::unique_ptr<StationUnderX> m_station;
    QTemporaryDir m_scratch;
    int m_serials = 0;

    StationUnderX& station() { return *m_station; }
    QString freshSerial()
    {
        return QStringLiteral("KM450M26129%1").arg(++m_serials, 5, 10, QLatin1Char('0'));
    }

    // The rows of the journal for a serial.
    QList<QStringList> rowsOf(const QString& serial)
    {
        QList<QStringList> rows;
        for (const QStringList& row : station().journal())
            if (row.value(StationUnderX::Serial) == serial)
                rows << row;
        return rows;
    }
    // Whether the label the printer takes next is one label holding that serial in its barcode.
    bool labelOf(const QString& serial)
    {
        const std::optional<StationUnderX::Job> job = station().nextJob(kLabelMs);
        if (!job) {
            qWarning("no label for %s", qPrintable(serial));
            return false;
        }
        const QString read =
            job->job.labels.size() == 1 ? decodeBarcodes(job->job.labels.front()) : QString();
        if (read != serial)
            qWarning("a label for %s: %s, barcode \"%s\"", qPrintable(serial),
                     qPrintable(job->job.summary), qPrintable(read));
        return read == serial;
    }
    // The screen before a step, kept to see when the window has changed.
    QString screenBefore()
    {
        const QString path = m_scratch.filePath(QStringLiteral("before.png"));
        return station().screenshot(path) ? path : QString();
    }
    // A screenshot as an artefact once the window shows something other than before (the
    // station draws the row after the label is out).
    bool screenshotChanged(const QString& before, const QString& name)
    {
        const QString path = artefact(name);
        const QByteArray old = readAll(before);
        return waitFor([&] { return station().screenshot(path) && readAll(path) != old; });
    }

private slots:
    void initTestCase()
    {
        KVL_REQUIRE_LABEL_QUEUES(LabelQueue::available());
        QVERIFY(m_scratch.isValid());
        // This run's screenshots only.
        for (const char* name : {"normal.png", "paper-out.png", "reprint.png"})
            QFile::remove(artefact(QString::fromLatin1(name)));
        m_station = std::make_unique<StationUnderX>();
        QVERIFY2(station().problem().isEmpty(), qPrintable(station().problem()));
    }
    void cleanupTestCase() { m_station.reset(); }

    // A scan alone makes the label, its journal row and the row in the window.
    void scanPrints()
    {
        const QString before = screenBefore();
        QVERIFY(!before.isEmpty());
        station().scan(kSerial.toUtf8() + "\r\n");
        QVERIFY(labelOf(kSerial));
        QVERIFY(waitFor([&] { return rowsOf(kSerial).size() == 1; }));
        const QStringList row = rowsOf(kSerial).front();
        QCOMPARE(row.value(StationUnderX::Outcome), QStringLiteral("OK"));
        QCOMPARE(row.value(StationUnderX::Model), kModel);
        QCOMPARE(row.value(StationUnderX::Queue), station().queue());
        QVERIFY2(screenshotChanged(before, QStringLiteral("normal.png")),
                 "the window did not change");
    }

    // An empty scan before a real one: the next label is the real one's, and no row was made.
    void emptyScanPrintsNothing()
    {
        const int rows = int(station().journal().size());
        const QString serial = freshSerial();
        station().scan("\r\n");
        station().scan(serial.toUtf8() + "\r\n");
        QVERIFY(labelOf(serial));
        QVERIFY(waitFor([&] { return rowsOf(serial).size() == 1; }));
        QCOMPARE(station().journal().size(), rows + 1);
    }

    void repeatedSerialAsks_data()
    {
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<bool>("printedAgain");
        QTest::newRow("Return takes No") << QStringList{QStringLiteral("Return")} << false;
        QTest::newRow("Escape") << QStringList{QStringLiteral("Escape")} << false;
        QTest::newRow("Tab to Yes, space")
            << QStringList{QStringLiteral("Tab"), QStringLiteral("space")} << true;
    }
    // The question comes up as a window of its own, is answered with keys and goes; a new serial
    // after it shows what came of the repeated one.
    void repeatedSerialAsks()
    {
        QFETCH(QStringList, answer);
        QFETCH(bool, printedAgain);
        const QStringList before = station().windows();
        const int printed = int(rowsOf(kSerial).size());
        station().scan(kSerial.toUtf8() + "\r\n");
        QString question;
        QVERIFY2(waitFor([&] {
                     for (const QString& window : station().windows())
                         if (!before.contains(window))
                             question = window;
                     return !question.isEmpty();
                 }),
                 "no question about the repeated serial");
        QVERIFY(station().activate(question));
        QVERIFY(station().keys(answer));
        QVERIFY2(waitFor([&] { return !station().windows().contains(question); }),
                 "the question stayed open");

        const QString next = freshSerial();
        station().scan(next.toUtf8() + "\r\n");
        if (printedAgain)
            QVERIFY(labelOf(kSerial));
        QVERIFY(labelOf(next));
        QVERIFY(waitFor([&] { return rowsOf(next).size() == 1; }));
        QCOMPARE(rowsOf(kSerial).size(), printed + (printedAgain ? 1 : 0));
    }

    // The printer out of paper: the label is not printed, the journal keeps why, and the window
    // says so in words (see the screenshot).
    void printerPaperOut()
    {
        const QString before = screenBefore();
        QVERIFY(!before.isEmpty());
        QVERIFY(station().restartPrinter({QStringLiteral("--paper-out")}));
        const QString serial = freshSerial();
        station().scan(serial.toUtf8() + "\r\n");
        QVERIFY(waitFor([&] { return rowsOf(serial).size() == 1; }));
        const QStringList row = rowsOf(serial).front();
        QCOMPARE(row.value(StationUnderX::Outcome), QStringLiteral("NG"));
        QVERIFY2(!row.value(StationUnderX::Codes).isEmpty(), qPrintable(row.join(u'|')));
        QVERIFY2(row.value(StationUnderX::Reason).contains(QStringLiteral("paper out")),
                 qPrintable(row.join(u'|')));
        QVERIFY2(screenshotChanged(before, QStringLiteral("paper-out.png")),
                 "the window did not change");

        // Paper back: the next label is the next serial's, none of the stopped one.
        QVERIFY(station().restartPrinter({}));
        const QString next = freshSerial();
        station().scan(next.toUtf8() + "\r\n");
        QVERIFY(labelOf(next));
        QVERIFY(waitFor([&] { return rowsOf(next).size() == 1; }));
    }

    // The list's row chosen with keys and reprinted with the reprint button, by keys too: the
    // last label again, by the journal's record of it. From the model field (where the focus
    // stays) the list is five steps on, the button one more.
    void reprintChosenRow()
    {
        const QList<QStringList> journal = station().journal();
        QVERIFY(!journal.isEmpty());
        const QStringList last = journal.back();
        QCOMPARE(last.value(StationUnderX::Outcome), QStringLiteral("OK"));
        const QString serial = last.value(StationUnderX::Serial);

        const QString before = screenBefore();
        QVERIFY(!before.isEmpty());
        const QString window = station().windows().value(0);
        QVERIFY(station().activate(window));
        QStringList keys(5, QStringLiteral("Tab"));
        keys << QStringLiteral("space") << QStringLiteral("Tab") << QStringLiteral("space");
        QVERIFY(station().keys(keys));
        QVERIFY(labelOf(serial));
        QVERIFY(waitFor([&] { return rowsOf(serial).size() == 2; }));
        const QStringList again = rowsOf(serial).back();
        QCOMPARE(again.value(StationUnderX::Outcome), QStringLiteral("OK"));
        QCOMPARE(again.value(StationUnderX::ReprintOf), last.value(StationUnderX::Id));
        QVERIFY2(screenshotChanged(before, QStringLiteral("reprint.png")),
                 "the window did not change");
    }

    // The scanner pulled out: the station lets its device go; plugged in again at the same
    // link it opens the new one by itself, and a scan prints.
    void scannerReplugged()
    {
        const QString old = station().scannerDevice();
        QVERIFY(station().stationHolds(old));
        station().pullOutScanner();
        QVERIFY2(waitFor([&] { return !station().stationHolds(old); }),
                 "the station kept the scanner's old device open");
        station().plugInScanner();
        const QString device = station().scannerDevice();
        QVERIFY2(waitFor([&] { return station().stationHolds(device); }),
                 "the station did not open the scanner plugged in again");
        const QString serial = freshSerial();
        station().scan(serial.toUtf8() + "\r\n");
        QVERIFY(labelOf(serial));
        QVERIFY(waitFor([&] { return rowsOf(serial).size() == 1; }));
    }
};

QTEST_GUILESS_MAIN(TestStationX11)
#include "tst_station_x11.moc"
