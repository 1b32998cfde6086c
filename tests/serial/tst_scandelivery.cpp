// Scans handed over one by one from a real pseudo-terminal, and a line that comes back.

#include "serial/LineRecovery.h"
#include "serial/QtSerialPort.h"
#include "serial/ScanDelivery.h"
#include "serial/ScannerLine.h"
#include "tests/support/Pty.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvl::serial;
using kvl::test::Pty;

namespace
{

// A scanner line on a pseudo-terminal whose scans are handed over by a ScanDelivery.
struct Scanner {
    Pty pty;
    QtSerialPort port{[this](int) { return pty.slavePath(); }};
    QStringList scans;
    ScanDelivery delivery{port, [this](const QString& scan) { scans << scan; }};

    Scanner()
    {
        const QHash<QString, QString> keys{{"PORT", "COM3"},
                                           {"BAUD", "9600"},
                                           {"PARITY", "N"},
                                           {"DATABITS", "8"},
                                           {"STOPBITS", "1"}};
        openScannerLine(port, [&keys](const QString& key) { return keys.value(key); });
        QObject::connect(&port, &SerialPort::OnComm, &delivery, &ScanDelivery::notified);
    }
};

} // namespace

class TestScanDelivery : public QObject
{
    Q_OBJECT
private slots:
    void scansOfOneWriteComeOneByOne_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QStringList>("scans");
        QTest::addColumn<QString>("rest");
        QTest::newRow("two scans")
            << QByteArray("A1\r\nB2\r\n") << QStringList{"A1\r\n", "B2\r\n"} << QString();
        QTest::newRow("three scans and a rest")
            << QByteArray("A1\r\nB2\n\rC3\r\nD") << QStringList{"A1\r\n", "B2\n\r", "C3\r\n"}
            << QStringLiteral("D");
        QTest::newRow("line end characters apart")
            << QByteArray("A\rB\nC\r\n") << QStringList{"A\rB\n", "C\r\n"} << QString();
        QTest::newRow("bare line ends")
            << QByteArray("\r\n\n\r") << QStringList{"\r\n", "\n\r"} << QString();
    }

    // Each scan on its own, in arrival order; a rest without a line end is kept, not merged.
    void scansOfOneWriteComeOneByOne()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, scans);
        QFETCH(QString, rest);
        Scanner scanner;
        scanner.pty.write(sent);
        // The rest is the start of the next scan, which ends within its wait.
        if (!rest.isEmpty())
            QTimer::singleShot(100, &scanner.port, [&scanner] { scanner.pty.write("9\r\n"); });
        const QStringList all = rest.isEmpty() ? scans : scans + QStringList{rest + "9\r\n"};
        QTRY_COMPARE_WITH_TIMEOUT(scanner.scans, all, 5000);
        QTest::qWait(100);
        QCOMPARE(scanner.scans, all);
    }

    // No line end within the wait: the scan as far as it got.
    void scanWithoutLineEndEndsWithTheWait()
    {
        Scanner scanner;
        scanner.delivery.setWait({200, std::chrono::microseconds{500}});
        scanner.pty.write("A1\r\nB2\r");
        QTRY_COMPARE_WITH_TIMEOUT(scanner.scans, (QStringList{"A1\r\n", "B2\r"}), 10000);
        QCOMPARE(scanner.delivery.waiting(), QString());
    }

    // Held: kept in order; released: handed over from the event loop, not inside release().
    void heldScansFollowTheRelease()
    {
        Scanner scanner;
        scanner.delivery.hold();
        scanner.delivery.hold();
        scanner.pty.write("A1\r\n");
        QTest::qWait(100);
        scanner.pty.write("B2\r\nC");
        QTest::qWait(100);
        QCOMPARE(scanner.scans, QStringList());
        QCOMPARE(scanner.delivery.waiting(), QStringLiteral("A1\r\nB2\r\nC"));
        scanner.delivery.release();
        QTest::qWait(50);
        QCOMPARE(scanner.scans, QStringList());
        scanner.delivery.release();
        QCOMPARE(scanner.scans, QStringList());
        // The rest completes within the wait that begins after the release.
        QTimer::singleShot(100, &scanner.port, [&scanner] { scanner.pty.write("3\r\n"); });
        QTRY_COMPARE_WITH_TIMEOUT(scanner.scans, (QStringList{"A1\r\n", "B2\r\n", "C3\r\n"}), 5000);
    }

    // A device that goes away takes its unfinished scan with it; its whole scans stay.
    void lostDeviceDropsOnlyTheUnfinishedScan()
    {
        Scanner scanner;
        scanner.delivery.hold();
        scanner.pty.write("A1\r\nB");
        QTRY_COMPARE_WITH_TIMEOUT(scanner.delivery.waiting(), QStringLiteral("A1\r\nB"), 5000);
        QSignalSpy lost(&scanner.port, &SerialPort::deviceLost);
        scanner.pty.closeMaster();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
        QVERIFY(lost.first().first().toString().contains(scanner.pty.slavePath()));
        scanner.delivery.dropUnfinished();
        scanner.delivery.release();
        QTRY_COMPARE_WITH_TIMEOUT(scanner.scans, QStringList{"A1\r\n"}, 5000);
        QTest::qWait(100);
        QCOMPARE(scanner.scans, QStringList{"A1\r\n"});
        QCOMPARE(lost.count(), 1);
    }

    // The line opens again once its device is back behind the same link, while the line's
    // settings name it.
    void lineComesBackBehindItsLink()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("scanner"));
        auto pty = std::make_unique<Pty>();
        QVERIFY(QFile::link(pty->slavePath(), link));
        QtSerialPort port([&link](int) { return link; });
        port.setRThreshold(1);
        port.setPortOpen(true);
        bool named = true;
        LineRecovery recovery(port, QStringLiteral("scanner line"), [&named] { return named; });
        QObject::connect(&port, &SerialPort::deviceLost, &recovery, &LineRecovery::start);
        QSignalSpy reopened(&recovery, &LineRecovery::reopened);

        pty->closeMaster();
        QFile::remove(link);
        QTRY_VERIFY_WITH_TIMEOUT(recovery.isTrying(), 5000);
        QVERIFY(!port.PortOpen());
        pty = std::make_unique<Pty>();
        QVERIFY(QFile::link(pty->slavePath(), link));
        named = false;
        QTest::qWait(1500);
        QVERIFY(!port.PortOpen());
        named = true;
        QTRY_VERIFY_WITH_TIMEOUT(port.PortOpen(), 5000);
        QCOMPARE(reopened.count(), 1);
        QVERIFY(!recovery.isTrying());
        pty->write("x");
        QVERIFY(port.waitForInput(5000));
        QCOMPARE(port.Input(), QStringLiteral("x"));
    }
};

QTEST_MAIN(TestScanDelivery)
#include "tst_scandelivery.moc"
