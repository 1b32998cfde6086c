// Serial lines that come back by themselves: the scanner re-plugged behind the same link, the
// printer line opened afresh after a failed check.

#include "StatusReply.h"
#include "serial/SerialPort.h"
#include "tests/control/KorvelFixture.h"
#include "tests/support/Pty.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <memory>

using namespace kvl;
using namespace kvl::test;

namespace
{

QByteArray scannerIni(const QString& device)
{
    return "[PortMap]\nCOM3=" + device.toUtf8() +
           "\n[Scanner]\nPORT=COM3\nBAUD=9600\nPARITY=N\nDATABITS=8\nSTOPBITS=1\n";
}

QByteArray printerIni(const QString& device)
{
    return "[PortMap]\nCOM1=" + device.toUtf8() +
           "\n[PRINTER]\nSTATUS_CHK=True\nPORT=COM1\nBAUD=9600\nPARITY=N\nDATABITS=8\n"
           "STOPBITS=1\n";
}

QByteArray fitReply()
{
    return serial::buildStatusReply(serial::PrinterStatus{}).toLatin1();
}

// A device behind a symbolic link, as udev names a USB adapter: made, pulled out (device and
// link gone), made again at the same link.
struct LinkedDevice {
    QString link;
    std::unique_ptr<Pty> pty;

    explicit LinkedDevice(const QString& at) : link(at) { plugIn(); }
    void plugIn()
    {
        pty = std::make_unique<Pty>();
        QFile::remove(link);
        if (!QFile::link(pty->slavePath(), link))
            qFatal("cannot link the device");
    }
    // The link goes with the device: its number may soon be another terminal's.
    void pullOut()
    {
        pty->closeMaster();
        QFile::remove(link);
    }
};

} // namespace

class TestLineRecovery : public QObject
{
    Q_OBJECT

private slots:
    void scannerComesBackBehindItsLink_data()
    {
        QTest::addColumn<bool>("scanAtOnce"); // else once the line is open again
        QTest::newRow("scan sent as the device returns") << true;
        QTest::newRow("scan sent after the reopening") << false;
    }

    // The scanner's device goes away and returns at the same link: "13" once, the line opens
    // again by itself, and the first scan after the return reaches the host.
    void scannerComesBackBehindItsLink()
    {
        QFETCH(bool, scanAtOnce);
        LineFolder line;
        LinkedDevice scanner(line.folder.file(QStringLiteral("scanner")));
        line.writeIni(scannerIni(scanner.link));
        Korvel control;
        CodeRecorder recorder(control);
        QStringList seen;
        QElapsedTimer sinceReturn;
        qint64 deliveredAfter = -1;
        connect(&control, &Korvel::OnScanData, &control, [&](QString& scan) {
            seen << scan;
            if (sinceReturn.isValid() && deliveredAfter < 0)
                deliveredAfter = sinceReturn.elapsed();
        });
        control.setSetPath(line.folder.path());
        QVERIFY(control.Scanner_Comm().PortOpen());
        scanner.pty->write("S1\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList{"S1\r\n"}, 5000);

        // Half a scan, then the device is gone: the half is dropped with it.
        scanner.pty->write("PART");
        QTimer::singleShot(100, &control, [&scanner] { scanner.pullOut(); });
        QTRY_VERIFY_WITH_TIMEOUT(!control.Scanner_Comm().PortOpen(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.codes, QStringList{"13"}, 5000);
        QVERIFY2(control.lastFailure().contains(QLatin1String("scanner line")),
                 qPrintable(control.lastFailure()));
        // Tries to reopen a missing device add no codes.
        QTest::qWait(2500);
        QCOMPARE(recorder.codes, QStringList{"13"});
        QVERIFY(!control.Scanner_Comm().PortOpen());

        scanner.plugIn();
        sinceReturn.start();
        if (!scanAtOnce)
            QTRY_VERIFY_WITH_TIMEOUT(control.Scanner_Comm().PortOpen(), 5000);
        scanner.pty->write("S2\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{"S1\r\n", "S2\r\n"}), 5000);
        QTest::qWait(100);
        QCOMPARE(seen, (QStringList{"S1\r\n", "S2\r\n"}));
        qInfo("re-plug: first scan delivered %lld ms after the device returned", deliveredAfter);
        QVERIFY(control.Scanner_Comm().PortOpen());
        QCOMPARE(recorder.codes, QStringList{"13"});

        // Lost again: reported again.
        scanner.pullOut();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.codes, (QStringList{"13", "13"}), 5000);
    }

    // A scanner whose port the settings no longer name stays closed.
    void scannerNoLongerNamedStaysClosed()
    {
        LineFolder line;
        LinkedDevice scanner(line.folder.file(QStringLiteral("scanner")));
        line.writeIni(scannerIni(scanner.link));
        Korvel control;
        CodeRecorder recorder(control);
        control.setSetPath(line.folder.path());
        QVERIFY(control.Scanner_Comm().PortOpen());
        scanner.pullOut();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.codes, QStringList{"13"}, 5000);
        line.writeIni(scannerIni(scanner.link).replace("PORT=COM3", "PORT=COM4"));
        scanner.plugIn();
        QTest::qWait(2500);
        QVERIFY(!control.Scanner_Comm().PortOpen());
        QCOMPARE(recorder.codes, QStringList{"13"});
    }

    void printerLineIsOpenedAfreshAtTheNextCheck_data()
    {
        QTest::addColumn<bool>("presentAtFirst"); // else missing at the first check
        QTest::newRow("device replaced at its link") << true;
        QTest::newRow("device missing at the first check") << false;
    }

    // The printer line fails (its device replaced under it, or not there yet); the next check
    // opens it afresh and gets the new device's answer.
    void printerLineIsOpenedAfreshAtTheNextCheck()
    {
        QFETCH(bool, presentAtFirst);
        LineFolder line;
        LinkedDevice printer(line.folder.file(QStringLiteral("printer")));
        printer.pty->startResponder("~HS", fitReply(), {});
        line.writeIni(printerIni(printer.link));
        Korvel control;
        control.setSetPath(line.folder.path());
        CodeRecorder recorder(control);
        if (presentAtFirst) {
            QCOMPARE(control.CheckPrinter(), QString());
            QCOMPARE(recorder.codes, QStringList());
            QCOMPARE(printer.pty->queriesSeen(), 1);
            QVERIFY(control.Printer_Comm().PortOpen());
        } else {
            QFile::remove(printer.link);
            QCOMPARE(control.CheckPrinter(), QString());
            QCOMPARE(recorder.codes, (QStringList{"10", "14"}));
        }
        // Replaced between two labels, with no event in between.
        printer.pullOut();
        printer.plugIn();
        printer.pty->startResponder("~HS", fitReply(), {});
        recorder.codes.clear();
        control.CheckPrinter();
        // This check may meet the old device; the next one has the new.
        recorder.codes.clear();
        QCOMPARE(control.CheckPrinter(), QString());
        QCOMPARE(recorder.codes, QStringList());
        QVERIFY(printer.pty->queriesSeen() >= 1);
        QVERIFY(control.Printer_Comm().PortOpen());
    }
};

QTEST_MAIN(TestLineRecovery)
#include "tst_linerecovery.moc"
