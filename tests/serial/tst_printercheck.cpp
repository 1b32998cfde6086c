/*
 * Runs the printer status check over a real serial port class whose other end is a pseudo-terminal
 * played by the test, or the simulator program. The Printer fixture ties together the line, the
 * counted port, the settings and the length of the wait. A test changes the settings, arms the
 * answer, runs the check and then looks at the conditions, the way the check ended, and the reads
 * and queries it took. The answer has to be armed before the check, which does not return until it
 * has a reply or its wait is used up.
 */
#include "StatusReply.h"
#include "serial/PrinterCheck.h"
#include "serial/QtSerialPort.h"
#include "serial/ValueError.h"
#include "tests/serial/CountingPort.h"
#include "tests/support/Pty.h"
#include "tests/support/TestFolder.h"

#include <QProcess>
#include <QtTest>

using namespace kvl::serial;
using kvl::test::CountingPort;
using kvl::test::Pty;

namespace
{

using Keys = QHash<QString, QString>;

// A wait of half a second for checks that end in it: long enough for a printer on this
// machine to have answered what it answers, short beside the system's five seconds.
constexpr ReadWait shortWait{10000, std::chrono::microseconds{50}};

// A printer line on a pseudo-terminal as port COM1; other port numbers name devices of
// the devices map, or none. The check waits as long as the system's check unless told
// otherwise.
struct Printer {
    // Declared ahead of the port, so it is destroyed after it: the port's device lookup reaches
    // back into pty and devices through this.
    Pty pty;
    QHash<int, QString> devices;
    // Turns a port number into a device path. Number 1 is the pseudo-terminal whatever devices
    // holds, and a number without an entry gives an empty path. The map is read through this, so
    // entries added after construction are seen.
    CountingPort port{std::make_unique<QtSerialPort>(
        [this](int n) { return n == 1 ? pty.slavePath() : devices.value(n); })};
    // These line values agree with fitStatus(), so an unchanged Printer answering with that status
    // yields no condition. A test changes just the key it is about.
    Keys keys{{"STATUS_CHK", "True"}, {"PORT", "COM1"},  {"BAUD", "9600"},
              {"PARITY", "N"},        {"DATABITS", "8"}, {"STOPBITS", "1"}};
    ReadWait wait = kReplyWait;

    // Returns the condition list alone; an empty one can mean a fit printer, a silent one or a
    // check not made. Use status() to tell these apart. Keys are looked up during the check, and a
    // missing key reads as an empty string.
    QString check()
    {
        return runPrinterCheck(
            port, [this](const QString& key) { return keys.value(key); }, wait);
    }
    PrinterCheckResult status()
    {
        return runPrinterCheckWithEnd(
            port, [this](const QString& key) { return keys.value(key); }, wait);
    }
    // Arms the far end to send the reply when it sees the query "~HS". One call serves several
    // checks, as secondCheckKeepsLine relies on.
    void answerWith(const QString& reply, Pty::Pacing pacing = {})
    {
        pty.startResponder("~HS", reply.toLatin1(), pacing);
    }
};

// Folds the outcome into one number for comparison: 0 for no failure, the error's own number for a
// SerialError, and -1 for another standard exception, such as one about a setting's value.
int failureNumber(Printer& printer)
{
    try {
        printer.check();
    } catch (const SerialError& e) {
        return e.number();
    } catch (const std::exception&) {
        return -1;
    }
    return 0;
}

// The values must stay equal to BAUD, PARITY and DATABITS in Printer::keys, or the "fit" rows
// would report conditions.
PrinterStatus fitStatus()
{
    return printerStatusForLine(QStringLiteral("9600"), QStringLiteral("N"), 8);
}

} // namespace

// For the status and wait columns. Keys needs no such line, since Qt handles a QHash of strings by
// itself.
Q_DECLARE_METATYPE(kvl::serial::PrinterStatus)
Q_DECLARE_METATYPE(kvl::serial::ReadWait)

// The printer status check against a printer on a real pseudo-terminal.
class TestPrinterCheck : public QObject
{
    Q_OBJECT
private slots:
    void outcomes_data();
    void outcomes();
    void replyOfOtherLength_data();
    void replyOfOtherLength();
    void replyWithTooFewFields();
    void switchedOff_data();
    void switchedOff();
    void switchNotBoolean_data();
    void switchNotBoolean();
    void portNotCom_data();
    void portNotCom();
    void portWithoutNumber();
    void portFailures_data();
    void portFailures();
    void failureBeforeOpeningRetries();
    void secondCheckKeepsLine();
    void silentPrinter_data();
    void silentPrinter();
    void lateSlowReply();
    void simulator_data();
    void simulator();
};

// The expected text is the ascending list of condition numbers. Differences between the reported
// and the set line give 1 for baud, 2 for parity and 3 for data bits; paper out gives 5 and ribbon
// out 9.
void TestPrinterCheck::outcomes_data()
{
    QTest::addColumn<PrinterStatus>("status");
    QTest::addColumn<Keys>("changed");
    QTest::addColumn<QString>("conditions");
    const PrinterStatus fit = fitStatus();
    QTest::newRow("fit") << fit << Keys{} << "";
    PrinterStatus s = fit;
    s.paperOut = s.ribbonOut = true;
    QTest::newRow("paper and ribbon out") << s << Keys{} << "5,9";
    // A pseudo-terminal passes bytes on whatever the rate, so the reply still arrives whole and
    // just the comparison of 9600 with 19200 shows.
    QTest::newRow("baud 9600 reported, 19200 set") << fit << Keys{{"BAUD", "19200"}} << "1";
    // Starts again from the fit status, so that flags set for an earlier row do not leak into this
    // one.
    s = fit;
    // With this code the baud rate is not compared: the same BAUD of 19200 that gave condition 1
    // above gives none.
    s.baudCode = QStringLiteral("1100");
    QTest::newRow("code 1100 skips baud") << s << Keys{{"BAUD", "19200"}} << "";
    QTest::newRow("parity E set") << fit << Keys{{"PARITY", "E"}} << "2";
    // Unlike E, a setting of O against a printer reporting N gives no condition.
    QTest::newRow("parity O set") << fit << Keys{{"PARITY", "O"}} << "";
    QTest::newRow("7 data bits set") << fit << Keys{{"DATABITS", "7"}} << "3";
    s = fit;
    s.paused = s.bufferFull = s.headUp = true;
    QTest::newRow("paused, full, head up, 2400 set") << s << Keys{{"BAUD", "2400"}} << "1,6,7,8";
    QTest::newRow("switch and port in hexadecimal")
        << fit << Keys{{"STATUS_CHK", "&H1"}, {"PORT", "COM&H1"}} << "";
}

void TestPrinterCheck::outcomes()
{
    QFETCH(PrinterStatus, status);
    QFETCH(Keys, changed);
    QFETCH(QString, conditions);
    Printer printer;
    // Overwrites the keys named in the row and leaves the other defaults standing.
    printer.keys.insert(changed);
    printer.answerWith(buildStatusReply(status));
    const PrinterCheckResult result = printer.status();
    QCOMPARE(result.conditions, conditions);
    QCOMPARE(result.end, CheckEnd::Replied);
    QCOMPARE(result.replyLength, kReplyLength);
    QVERIFY(printer.port.PortOpen());
    QCOMPARE(printer.pty.queriesSeen(), 1);
    // Fewer reads than the limit show that the check stopped on the full reply and did not sit out
    // its wait.
    QVERIFY(printer.port.inputs() < kReplyWait.reads);
}

void TestPrinterCheck::replyOfOtherLength_data()
{
    QTest::addColumn<QString>("reply");
    PrinterStatus s = fitStatus();
    // Paper out is set so that a reply evaluated in spite of its length would show up as condition
    // 5.
    s.paperOut = true;
    const QString reply = buildStatusReply(s);
    // One character short of the full 82; the next row is one over.
    QTest::newRow("81 characters") << reply.left(81);
    QTest::newRow("83 characters") << reply + QLatin1Char('Z');
    QTest::newRow("two replies") << reply + reply;
}

void TestPrinterCheck::replyOfOtherLength()
{
    QFETCH(QString, reply);
    Printer printer;
    printer.wait = shortWait; // 81 characters: the check ends in the wait
    printer.answerWith(reply);
    const PrinterCheckResult result = printer.status();
    QCOMPARE(result.conditions, QString());
    // Not reported to the host, but told apart from a fit printer.
    QCOMPARE(result.end, CheckEnd::NoFullReply);
    QVERIFY(result.replyLength != kReplyLength);
    // The characters did arrive, which sets this case apart from a silent printer with a length of
    // 0.
    QVERIFY(result.replyLength > 80);
}

void TestPrinterCheck::replyWithTooFewFields()
{
    Printer printer;
    QString garbled = buildStatusReply(fitStatus());
    // One character replaces another, so the reply keeps its full length and passes as complete.
    // The failure then comes from the missing separators.
    garbled.replace(QLatin1Char(','), QLatin1Char(';'));
    printer.answerWith(garbled);
    QVERIFY_THROWS_EXCEPTION(ValueError, printer.check());
}

void TestPrinterCheck::switchedOff_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("False") << "False";
    QTest::newRow("false") << "false";
    QTest::newRow("0") << "0";
    QTest::newRow("&H0") << "&H0";
}

void TestPrinterCheck::switchedOff()
{
    QFETCH(QString, value);
    Printer printer;
    printer.keys[QStringLiteral("STATUS_CHK")] = value;
    // The printer stands ready to answer, so the empty result is due to the switch and not to
    // silence.
    printer.answerWith(buildStatusReply(fitStatus()));
    const PrinterCheckResult result = printer.status();
    QCOMPARE(result.conditions, QString());
    QCOMPARE(result.end, CheckEnd::SwitchedOff);
    QVERIFY(!printer.port.PortOpen());
    QCOMPARE(printer.port.inputs(), 0);
}

void TestPrinterCheck::switchNotBoolean_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << "" << false;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("On") << "On" << true;
}

void TestPrinterCheck::switchNotBoolean()
{
    QFETCH(QString, value);
    QFETCH(bool, present);
    Printer printer;
    if (present)
        printer.keys[QStringLiteral("STATUS_CHK")] = value;
    else
        printer.keys.remove(QStringLiteral("STATUS_CHK"));
    // A value that is no boolean is a failure, not a quiet "off"; -1 shows that it is not a
    // SerialError.
    QCOMPARE(failureNumber(printer), -1);
    QVERIFY(!printer.port.PortOpen());
}

// The check wants the prefix COM in capitals, whereas portNumberFromSetting skips the first three
// characters unseen. Other names end the check without an exception and without opening the port.
void TestPrinterCheck::portNotCom_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("com1") << "com1";
    QTest::newRow("Com1") << "Com1";
    QTest::newRow("empty") << "";
    QTest::newRow("TTY1") << "TTY1";
}

void TestPrinterCheck::portNotCom()
{
    QFETCH(QString, port);
    Printer printer;
    printer.keys[QStringLiteral("PORT")] = port;
    const PrinterCheckResult result = printer.status();
    QCOMPARE(result.conditions, QString());
    QCOMPARE(result.end, CheckEnd::NotAComPort);
    QVERIFY(!printer.port.PortOpen());
}

void TestPrinterCheck::portWithoutNumber()
{
    Printer printer;
    // These pass the prefix test and fail on the number: none, a letter, and 99999, which is
    // beyond 32767. One Printer serves the three because a failed check leaves the port closed.
    for (const char* port : {"COM", "COMx", "COM99999"}) {
        printer.keys[QStringLiteral("PORT")] = QString::fromLatin1(port);
        QVERIFY_THROWS_EXCEPTION(ValueError, printer.check());
        QVERIFY(!printer.port.PortOpen());
    }
}

void TestPrinterCheck::portFailures_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<int>("number");
    QTest::newRow("no such device") << "COM7"
                                    << "/dev/kvl-no-such-printer"
                                    << "9600" << 8002;
    QTest::newRow("port 0") << "COM0"
                            << ""
                            << "9600" << 8002;
    QTest::newRow("port 300") << "COM300"
                              << ""
                              << "9600" << 8002;
    // /dev/null can be opened but is no terminal, so this failure differs from that of a missing
    // device.
    QTest::newRow("not a serial line") << "COM7"
                                       << "/dev/null"
                                       << "9600" << int(SerialFailure::NotATty);
    // COM1 is the working pseudo-terminal, so the baud text alone causes the failure.
    QTest::newRow("settings rejected") << "COM1"
                                       << ""
                                       << "fast" << int(SerialFailure::BadSettings);
}

void TestPrinterCheck::portFailures()
{
    QFETCH(QString, port);
    QFETCH(QString, device);
    QFETCH(QString, baud);
    QFETCH(int, number);
    Printer printer;
    // Matters for the COM7 rows; the other port numbers do not look at this entry.
    printer.devices[7] = device;
    printer.keys[QStringLiteral("PORT")] = port;
    printer.keys[QStringLiteral("BAUD")] = baud;
    QCOMPARE(failureNumber(printer), number);
    QVERIFY(!printer.port.PortOpen());
}

void TestPrinterCheck::failureBeforeOpeningRetries()
{
    Printer printer;
    printer.keys[QStringLiteral("PORT")] = QStringLiteral("COM7");
    QCOMPARE(failureNumber(printer), 8002);
    // While the port is closed, the next check reads the PORT key again, so a corrected setting
    // takes effect without a new port object.
    printer.keys[QStringLiteral("PORT")] = QStringLiteral("COM1");
    printer.answerWith(buildStatusReply(fitStatus()));
    QCOMPARE(printer.check(), QString());
    QVERIFY(printer.port.PortOpen());
}

void TestPrinterCheck::secondCheckKeepsLine()
{
    Printer printer;
    printer.answerWith(buildStatusReply(fitStatus()));
    QCOMPARE(printer.check(), QString());
    // The device path is not part of the SerialPort interface, so the wrapped port is cast to the
    // class that Printer built it with.
    const QString device = static_cast<QtSerialPort&>(printer.port.port()).devicePath();

    // Line keys changed after the first opening do not reach the line, which stays as it is;
    // stale characters on the line are thrown away before the query.
    printer.keys[QStringLiteral("PORT")] = QStringLiteral("COM9");
    // Would make the settings text invalid if it were applied, so the passing check below shows
    // that it is not.
    printer.keys[QStringLiteral("STOPBITS")] = QStringLiteral("x");
    printer.pty.write("stale");
    // Gives the stale bytes time to arrive before the check begins.
    QTest::qWait(50);
    QCOMPARE(printer.check(), QString());
    QCOMPARE(printer.pty.queriesSeen(), 2);
    QCOMPARE(static_cast<QtSerialPort&>(printer.port.port()).devicePath(), device);
    QCOMPARE(printer.port.Settings(), QStringLiteral("9600,N,8,1"));

    // The compared keys are read at the time of the check.
    printer.keys[QStringLiteral("BAUD")] = QStringLiteral("19200");
    // The open line stays at 9600, yet the comparison uses the new 19200 and reports condition 1.
    QCOMPARE(printer.check(), QStringLiteral("1"));
}

void TestPrinterCheck::silentPrinter_data()
{
    QTest::addColumn<ReadWait>("wait");
    QTest::newRow("the system's five seconds") << kReplyWait;
    QTest::newRow("half a second") << shortWait;
}

void TestPrinterCheck::silentPrinter()
{
    QFETCH(ReadWait, wait);
    Printer printer;
    printer.wait = wait;
    int ticks = 0;
    QTimer timer;
    // The ticks show whether the event loop keeps running while the check waits.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    const PrinterCheckResult result = printer.status();
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(result.conditions, QString());
    QCOMPARE(result.end, CheckEnd::NoFullReply);
    QCOMPARE(result.replyLength, 0);
    // With no reply, the reads are used up to the last one.
    QCOMPARE(printer.port.inputs(), wait.reads);
    // The query was sent once and not repeated during the wait.
    QCOMPARE(printer.pty.read(1000), QByteArray("~HS"));
    // About reads x slice: neither a bare spin nor an endless wait.
    const qint64 span = wait.reads * wait.slice.count() / 1000;
    // For half a second, 10000 reads of 50 microseconds give a span of 500 ms, so 200 ms up to
    // just under 6000 ms passes. The wide upper bound allows for the time each slice takes beyond
    // its nominal length.
    QVERIFY2(elapsed >= span * 2 / 5 && elapsed < span * 12, qPrintable(QString::number(elapsed)));
    // Asks for a quarter of the ticks possible at 20 ms: after 500 ms that is 500 / 20 / 4, or 6.
    QVERIFY2(ticks >= elapsed / 20 / 4, qPrintable(QString::number(ticks)));
}

void TestPrinterCheck::lateSlowReply()
{
    Printer printer;
    PrinterStatus s = fitStatus();
    // Keeps the default wait, since shortWait would be over after about half a second.
    s.paperOut = true;
    // Begun after one and a half seconds: within the system's wait.
    printer.answerWith(buildStatusReply(s), Pty::Pacing{9600, 1500});
    QCOMPARE(printer.check(), QStringLiteral("5"));
    QVERIFY(printer.port.inputs() < kReplyWait.reads);
}

void TestPrinterCheck::simulator_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<ReadWait>("wait");
    QTest::newRow("paper and ribbon out, paced")
        << QStringList{"--paper-out", "--ribbon-out", "--pace", "9600"} << "5,9" << false
        << kReplyWait;
    // The keys stay at 9600, N and 8, so the three reported values differ and give the three line
    // conditions.
    QTest::newRow("19200 7E reported")
        << QStringList{"--baud", "19200", "--parity", "E", "--databits", "7"} << "1,2,3" << false
        << kReplyWait;
    // A reply cut short never completes, so the check runs to the end of its wait; the short one
    // saves time. It ends with no conditions and no exception.
    QTest::newRow("partial reply") << QStringList{"--partial", "40"} << "" << false << shortWait;
    QTest::newRow("garbled reply") << QStringList{"--garbled"} << "" << true << kReplyWait;
}

void TestPrinterCheck::simulator()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, conditions);
    QFETCH(bool, fails);
    QFETCH(ReadWait, wait);
    const QString program = kvl::test::binDir() + QStringLiteral("/kvllabel-printer-sim");
    QVERIFY2(QFileInfo::exists(program), qPrintable(program));
    kvl::test::TestFolder folder;
    const QString link = folder.file(QStringLiteral("printer"));
    // If an assertion below leaves the function early, the QProcess destructor kills the
    // simulator.
    QProcess sim;
    sim.start(program, arguments + QStringList{"--link", link});
    QVERIFY(sim.waitForStarted(10000));
    // The simulator prints the link path once it is up. Waiting for that line keeps the check from
    // opening a link that is not there yet.
    QVERIFY(sim.waitForReadyRead(10000));
    QCOMPARE(QString::fromLocal8Bit(sim.readLine()).trimmed(), link);

    Printer printer;
    printer.wait = wait;
    // COM2 leads to the simulator, and the fixture's own pseudo-terminal stays idle.
    printer.devices[2] = link;
    printer.keys[QStringLiteral("PORT")] = QStringLiteral("COM2");
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(ValueError, printer.check());
    } else {
        QCOMPARE(printer.check(), conditions);
        // The port reports the device behind the link, so the link has to be resolved before
        // comparing.
        QCOMPARE(static_cast<QtSerialPort&>(printer.port.port()).devicePath(),
                 QFileInfo(link).canonicalFilePath());
    }
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    // An exit code of 0 after the terminate request, with the link gone, shows that the simulator
    // shut down in order and was not cut off by the signal.
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link));
}

// No GUI is needed, but the application object is: the timer and the waits run on its event loop.
QTEST_GUILESS_MAIN(TestPrinterCheck)
#include "tst_printercheck.moc"
