#include "serial/QtSerialPort.h"
#include "serial/ScannerInput.h"
#include "serial/ScannerLine.h"
#include "tests/serial/CountingPort.h"
#include "tests/support/Pty.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace kvl::serial;
using kvl::test::CountingPort;
using kvl::test::Pty;

namespace
{

// A tenth of a second for collections that end in the wait, beside the system's second.
constexpr ReadWait shortWait{200, std::chrono::microseconds{500}};

// A scanner on a pseudo-terminal, its line opened from section "Scanner" and every
// notification handled by one collection; a notification during a collection is left to it.
// The collections wait as long as the system's unless told otherwise.
struct Scanner {
    Pty pty;
    CountingPort port{std::make_unique<QtSerialPort>([this](int) { return pty.slavePath(); })};
    QStringList collections;
    int failures = 0;
    ReadWait wait = kScanWait;
    bool collecting = false;

    Scanner()
    {
        const QHash<QString, QString> keys{{"PORT", "COM3"},
                                           {"BAUD", "9600"},
                                           {"PARITY", "N"},
                                           {"DATABITS", "8"},
                                           {"STOPBITS", "1"}};
        openScannerLine(port, [&keys](const QString& key) { return keys.value(key); });
        QObject::connect(&port, &SerialPort::OnComm, &port, [this] {
            // A notification can trail a collection that already took its bytes, as it does
            // for the line's own scan delivery; only one with bytes waiting starts a collection.
            if (collecting || (port.PortOpen() && port.InBufferCount() == 0))
                return;
            collecting = true;
            try {
                collections << collectScan(port, QString(), wait);
            } catch (const SerialError&) {
                ++failures;
            }
            collecting = false;
        });
    }
};

qsizetype totalSize(const QStringList& texts)
{
    qsizetype size = 0;
    for (const QString& t : texts)
        size += t.size();
    return size;
}

} // namespace

// Scanner collections on a real pseudo-terminal.
class TestScannerInput : public QObject
{
    Q_OBJECT
private slots:
    void completeScanLength_data();
    void completeScanLength();
    void opensWithScannerKeys();
    void wholeScan();
    void scanInTwoPieces();
    void twoScansInOneCollection();
    void lineEndOnly();
    void carriageReturnAlone();
    void lineFeedBeforeCarriageReturn();
    void nothingToRead();
    void pacedScanArrivesWhole_data();
    void pacedScanArrivesWhole();
    void noiseAndBurst();
    void deviceClosedDuringCollection();
    void closedLineFails();
};

void TestScannerInput::completeScanLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::newRow("one scan") << "A1\r\n" << 4;
    QTest::newRow("two scans: the first") << "A1\r\nB2\r\n" << 4;
    QTest::newRow("line feed first") << "A1\n\rB2" << 4;
    QTest::newRow("line ends apart") << "A\rB\nC" << 4;
    QTest::newRow("bare line end") << "\r\nB2\r\n" << 2;
    QTest::newRow("carriage returns only") << "A\rB\r" << 0;
    QTest::newRow("no line end yet") << "MOD" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestScannerInput::completeScanLength()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QCOMPARE(kvl::serial::completeScanLength(text), qsizetype(length));
}

void TestScannerInput::opensWithScannerKeys()
{
    Scanner scanner;
    QVERIFY(scanner.port.PortOpen());
    QCOMPARE(scanner.port.CommPort(), qint16(3));
    QCOMPARE(scanner.port.Settings(), QStringLiteral("9600,N,8,1"));
    QVERIFY(scanner.port.RTSEnable());
    QCOMPARE(scanner.port.RThreshold(), 1);
    QCOMPARE(scanner.port.SThreshold(), 1);

    // The first failing step ends the opening; what was set before stays set.
    Pty pty;
    QtSerialPort port([&pty](int) { return pty.slavePath(); });
    QHash<QString, QString> keys{{"PORT", "COM4"}};
    const auto key = [&keys](const QString& k) { return keys.value(k); };
    QVERIFY_THROWS_EXCEPTION(SerialError, openScannerLine(port, key)); // ",,," settings
    QCOMPARE(port.CommPort(), qint16(4));
    QVERIFY(!port.PortOpen());
    keys = {{"PORT", "COM"}};
    QVERIFY_THROWS_EXCEPTION(std::exception, openScannerLine(port, key));
    keys = {
        {"PORT", "ABC5"}, {"BAUD", "9600"}, {"PARITY", "n"}, {"DATABITS", "8"}, {"STOPBITS", "1"}};
    openScannerLine(port, key);
    QCOMPARE(port.CommPort(), qint16(5));
    QCOMPARE(port.Settings(), QStringLiteral("9600,n,8,1"));
}

void TestScannerInput::wholeScan()
{
    Scanner scanner;
    scanner.pty.write("ABC123\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(scanner.collections.size(), 1, 10000);
    QCOMPARE(scanner.collections[0], QStringLiteral("ABC123\r\n"));
    QVERIFY(scanner.port.inputs() < kScanWait.reads);
    QTest::qWait(100);
    QCOMPARE(scanner.collections.size(), 1);
}

void TestScannerInput::scanInTwoPieces()
{
    Scanner scanner;
    scanner.pty.write("ABC");
    // Runs inside the collection's yields.
    QTimer::singleShot(100, &scanner.port, [&scanner] { scanner.pty.write("123\r\n"); });
    QTRY_COMPARE_WITH_TIMEOUT(scanner.collections.size(), 1, 10000);
    QCOMPARE(scanner.collections[0], QStringLiteral("ABC123\r\n"));
}

void TestScannerInput::twoScansInOneCollection()
{
    Scanner scanner;
    scanner.pty.write("A1\r\nB2\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(scanner.collections.size(), 1, 10000);
    QCOMPARE(scanner.collections[0], QStringLiteral("A1\r\nB2\r\n"));
}

void TestScannerInput::lineEndOnly()
{
    Scanner scanner;
    scanner.pty.write("\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(scanner.collections.size(), 1, 10000);
    QCOMPARE(scanner.collections[0], QStringLiteral("\r\n"));
}

void TestScannerInput::carriageReturnAlone()
{
    Scanner scanner;
    scanner.wait = shortWait;
    QElapsedTimer timer;
    timer.start();
    scanner.pty.write("ABC\r");
    QTRY_COMPARE_WITH_TIMEOUT(scanner.collections.size(), 1, 20000);
    QCOMPARE(scanner.collections[0], QStringLiteral("ABC\r"));
    QCOMPARE(scanner.port.inputs(), shortWait.reads);
    // 200 reads take about a tenth of a second; far less would mean the reads do not wait.
    QVERIFY2(timer.elapsed() >= 50, qPrintable(QString::number(timer.elapsed())));
}

void TestScannerInput::lineFeedBeforeCarriageReturn()
{
    Scanner scanner;
    scanner.pty.write("ABC\n");
    QTimer::singleShot(50, &scanner.port, [&scanner] { scanner.pty.write("DEF\r"); });
    QTRY_COMPARE_WITH_TIMEOUT(scanner.collections.size(), 1, 10000);
    QCOMPARE(scanner.collections[0], QStringLiteral("ABC\nDEF\r"));
    QVERIFY(scanner.port.inputs() < kScanWait.reads);
}

void TestScannerInput::nothingToRead()
{
    Scanner scanner;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
    timer.start(10);
    QElapsedTimer clock;
    clock.start();
    // The system's wait: about a second.
    QCOMPARE(collectScan(scanner.port), QString());
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(scanner.port.inputs(), kScanWait.reads);
    QVERIFY2(elapsed >= 500 && elapsed < 10000, qPrintable(QString::number(elapsed)));
    // The host's timers ran all along the wait.
    QVERIFY2(ticks >= elapsed / 10 / 4, qPrintable(QString::number(ticks)));
}

void TestScannerInput::pacedScanArrivesWhole_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("length");
    QTest::newRow("100 at 1200") << 1200 << 100;
    QTest::newRow("20 at 1200") << 1200 << 20;
    QTest::newRow("100 at 9600") << 9600 << 100;
    QTest::newRow("100 at 115200") << 115200 << 100;
}

void TestScannerInput::pacedScanArrivesWhole()
{
    QFETCH(int, baud);
    QFETCH(int, length);
    Scanner scanner;
    // Ten seconds in place of the system's one: pieces are to be gathered into one scan, and a
    // sender starved by a loaded machine must not end the collection between them.
    scanner.wait = ReadWait{20000, std::chrono::microseconds{500}};
    QByteArray scan(length - 2, 'x');
    for (int i = 0; i < scan.size(); ++i)
        scan[i] = char('0' + i % 10);
    scan += "\r\n";
    scanner.pty.sendPaced(scan, Pty::Pacing{baud, 0});
    QTRY_COMPARE_WITH_TIMEOUT(scanner.collections.size(), 1, 20000);
    QCOMPARE(scanner.collections[0], QString::fromLatin1(scan));
    scanner.pty.waitSent();
}

void TestScannerInput::noiseAndBurst()
{
    Scanner scanner;
    scanner.wait = shortWait; // the last collection, with no line end behind it, ends in it
    QByteArray noise(1 << 20, '\0');
    QRandomGenerator random(2024);
    for (char& c : noise)
        c = char(random.bounded(256));
    noise.replace(0, 6, QByteArray("\0\0N\0\r\n", 6));
    scanner.pty.sendPaced(noise, Pty::Pacing{});
    QTRY_COMPARE_WITH_TIMEOUT(totalSize(scanner.collections), noise.size(), 60000);
    QCOMPARE(scanner.collections.join(QString()).toLatin1(), noise);
    QCOMPARE(scanner.collections[0].left(6), QString::fromLatin1("\0\0N\0\r\n", 6));
    QCOMPARE(scanner.failures, 0);
    scanner.pty.waitSent();
}

void TestScannerInput::deviceClosedDuringCollection()
{
    Scanner scanner;
    scanner.pty.write("ABC");
    QTimer::singleShot(100, &scanner.port, [&scanner] { scanner.pty.closeMaster(); });
    QTRY_VERIFY_WITH_TIMEOUT(scanner.failures >= 1, 10000);
    QTest::qWait(200);
    QVERIFY(!scanner.port.PortOpen());
    QCOMPARE(scanner.collections.size(), 0);
    QVERIFY_THROWS_EXCEPTION(SerialError, collectScan(scanner.port));
}

void TestScannerInput::closedLineFails()
{
    QtSerialPort port([](int) { return QStringLiteral("/dev/null"); });
    try {
        collectScan(port);
        QFAIL("a closed line was read");
    } catch (const SerialError& e) {
        QCOMPARE(e.failure(), SerialFailure::PortClosed);
    }
}

QTEST_GUILESS_MAIN(TestScannerInput)
#include "tst_scannerinput.moc"
