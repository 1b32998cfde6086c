/*
 * Drives QtSerialPort through opening, settings, reading, writing, notification and loss of the
 * device, mostly against pseudo-terminals whose far end the test writes, reads or closes. A test
 * hands the port a resolver that yields its device path, sets number and settings, then opens the
 * line and checks data or error numbers. Failures come back as SerialError, which failureNumber
 * turns into a plain number for comparison. Received data needs both the event loop and
 * waitForInput to move along, so inputWithin alternates between them. Ports and devices are local
 * to each test, so no state passes from one test to the next.
 */
#include "serial/QtSerialPort.h"
#include "tests/support/Pty.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvl::serial;
using kvl::test::Pty;

namespace
{

// Every port number names the same device.
PortResolver deviceFor(const QString& path)
{
    // The path is captured by copy, so the resolver stays usable after a temporary string passed
    // in is gone.
    return [path](int) { return path; };
}

// Gives 0 when the action throws nothing, so comparing with a non-zero number also proves that it
// threw. Only SerialError is caught; another exception type passes through and fails the test.
int failureNumber(const std::function<void()>& action)
{
    try {
        action();
    } catch (const SerialError& e) {
        return e.number();
    }
    return 0;
}

// Lets the event loop and the port take what has arrived, for at most timeoutMs.
QString inputWithin(SerialPort& port, qsizetype size, int timeoutMs)
{
    // Ends at the deadline with whatever came, so callers compare the text itself. Each pass waits
    // at most 10 ms for input, which keeps the overrun small. With size 1 and a short limit it
    // also serves to show that nothing arrives.
    QString text;
    QElapsedTimer timer;
    timer.start();
    while (text.size() < size && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        port.waitForInput(10);
        text += port.Input();
    }
    return text;
}

} // namespace

// The port component on real pseudo-terminals and system devices.
class TestQtSerialPort : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the
    // table for its namesake, so both names must change together.
    void opensPseudoTerminal_data();
    void opensPseudoTerminal();
    void invalidPortNumber_data();
    void invalidPortNumber();
    void missingDevice_data();
    void missingDevice();
    void notASerialLine_data();
    void notASerialLine();
    void portInUse();
    void lockFollowsLinks();
    void openTwiceAndChangeWhileOpen();
    void rejectsSettingsText();
    void fourDataBitsCannotOpen();
    void defaultDevice();
    void inputIsLatin1WithNul();
    void outputReachesDevice();
    void emptyingTheReceiveBuffer();
    void notificationFollowsThreshold();
    void notificationWhileItsSlotYields();
    void waitForInputWaitsAndWakes();
    void closedLineFails();
    void deviceGoneClosesOnce();
    void reopensAfterClose();
};

void TestQtSerialPort::opensPseudoTerminal_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("rts");
    QTest::newRow("9600,N,8,1") << "9600,N,8,1" << false;
    QTest::newRow("with RTS") << "9600,N,8,1" << true;
    QTest::newRow("even parity, 7 bits, RTS") << "9600,E,7,1" << true;
    QTest::newRow("odd lower case") << "19200,o,8,2" << true;
    QTest::newRow("mark, 1.5 stop bits") << "1200,M,5,1.5" << false;
    QTest::newRow("odd baud") << "1234,N,8,1" << false;
}

// Runs once per row. Settings() must return the text exactly as it was set, so the lower-case "o"
// row also shows that the text is not normalised.
void TestQtSerialPort::opensPseudoTerminal()
{
    QFETCH(QString, settings);
    QFETCH(bool, rts);
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    port.setCommPort(3);
    port.setSettings(settings);
    port.setRTSEnable(rts);
    port.setPortOpen(true);
    QVERIFY(port.PortOpen());
    QCOMPARE(port.devicePath(), pty.slavePath());
    QCOMPARE(port.Settings(), settings);
    // Settings changed while open are applied as far as the terminal takes them.
    port.setSettings(QStringLiteral("4800,E,7,2"));
    port.setRTSEnable(!rts);
    port.setPortOpen(false);
    QVERIFY(!port.PortOpen());
    // The device path is reported only while the line is open; closing clears it.
    QCOMPARE(port.devicePath(), QString());
}

void TestQtSerialPort::invalidPortNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("0") << 0;
    QTest::newRow("256") << 256;
    QTest::newRow("-1") << -1;
    // The largest qint16. All rows fit that type, so the cast in the test passes them on
    // unchanged.
    QTest::newRow("32767") << 32767;
}

void TestQtSerialPort::invalidPortNumber()
{
    QFETCH(int, number);
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    QCOMPARE(failureNumber([&] { port.setCommPort(static_cast<qint16>(number)); }), 8002);
    // A refused number leaves the previous one in place, here the initial 1.
    QCOMPARE(port.CommPort(), qint16(1));
}

void TestQtSerialPort::missingDevice_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("no such file") << "/dev/kvl-no-such-device";
    QTest::newRow("empty name") << "";
    QTest::newRow("dangling link") << "dangling";
}

void TestQtSerialPort::missingDevice()
{
    QFETCH(QString, device);
    QTemporaryDir dir;
    // The word is only a marker. It is replaced by a link in the temporary folder whose target
    // "gone" is never created, so the link exists but leads nowhere.
    if (device == QLatin1String("dangling")) {
        device = dir.filePath(QStringLiteral("scanner"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), device));
    }
    QtSerialPort port(deviceFor(device));
    port.setCommPort(5);
    // Port number 5 was accepted just before, so the error belongs to opening. It has the same
    // number as an invalid port number.
    QCOMPARE(failureNumber([&] { port.setPortOpen(true); }), 8002);
    QVERIFY(!port.PortOpen());
}

void TestQtSerialPort::notASerialLine_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("/dev/null") << "/dev/null";
    QTest::newRow("regular file") << "file";
    QTest::newRow("folder") << "folder";
}

void TestQtSerialPort::notASerialLine()
{
    QFETCH(QString, device);
    QTemporaryDir dir;
    if (device == QLatin1String("file")) {
        device = dir.filePath(QStringLiteral("file"));
        // The file object closes at the end of this block and leaves an empty regular file behind
        // for the port to try.
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (device == QLatin1String("folder")) {
        device = dir.path();
    }
    QtSerialPort port(deviceFor(device));
    const int number = failureNumber([&] { port.setPortOpen(true); });
    QVERIFY(number != 0);
    // The path exists in these rows, so the failure must be distinguishable from the 8002 of a
    // missing device.
    QVERIFY(number != 8002);
    QVERIFY(!port.PortOpen());
}

// Both ports live in one process, so the exclusion has to work between two objects and not just
// between two programs.
void TestQtSerialPort::portInUse()
{
    Pty pty;
    QtSerialPort first(deviceFor(pty.slavePath()));
    QtSerialPort second(deviceFor(pty.slavePath()));
    first.setPortOpen(true);
    const int number = failureNumber([&] { second.setPortOpen(true); });
    QCOMPARE(number, int(SerialFailure::PortInUse));
    QVERIFY(!second.PortOpen());
    // Free again once the first lets go.
    first.setPortOpen(false);
    second.setPortOpen(true);
    QVERIFY(second.PortOpen());
}

void TestQtSerialPort::lockFollowsLinks()
{
    Pty pty;
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyScanner"));
    QVERIFY(QFile::link(pty.slavePath(), link));
    QtSerialPort direct(deviceFor(pty.slavePath()));
    QtSerialPort linked(deviceFor(link));
    linked.setPortOpen(true);
    // The open port reports the link's target. The second port names that target directly and is
    // still refused, so the lock must not depend on the name used.
    QCOMPARE(linked.devicePath(), pty.slavePath());
    QCOMPARE(failureNumber([&] { direct.setPortOpen(true); }), int(SerialFailure::PortInUse));
}

void TestQtSerialPort::openTwiceAndChangeWhileOpen()
{
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    port.setPortOpen(true);
    // Opening again fails with the same number as a line held by another port, yet the line stays
    // open.
    QCOMPARE(failureNumber([&] { port.setPortOpen(true); }), int(SerialFailure::PortInUse));
    QVERIFY(port.PortOpen());
    // The port number is fixed while the line is open; the same call succeeds below once it is
    // closed.
    QCOMPARE(failureNumber([&] { port.setCommPort(2); }), int(SerialFailure::PortAlreadyOpen));
    port.setPortOpen(false);
    port.setPortOpen(false); // closing a closed line does nothing
    port.setCommPort(2);
    QCOMPARE(port.CommPort(), qint16(2));
}

void TestQtSerialPort::rejectsSettingsText()
{
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    port.setSettings(QStringLiteral("4800,E,7,1"));
    // In turn: four empty fields, a missing stop bits field, an unknown parity letter, and no
    // fields at all.
    for (const char* text : {",,,", "9600,N,8", "9600,Q,8,1", "abc"}) {
        QCOMPARE(failureNumber([&] { port.setSettings(QString::fromLatin1(text)); }),
                 int(SerialFailure::BadSettings));
    }
    // Rejected text must leave the last good settings whole, both here on a closed line and below
    // on an open one.
    QCOMPARE(port.Settings(), QStringLiteral("4800,E,7,1"));
    port.setPortOpen(true);
    QCOMPARE(failureNumber([&] { port.setSettings(QStringLiteral("9600,N,9,1")); }),
             int(SerialFailure::BadSettings));
    QCOMPARE(port.Settings(), QStringLiteral("4800,E,7,1"));
}

void TestQtSerialPort::fourDataBitsCannotOpen()
{
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    // Four data bits pass the check of the text, since this call is not expected to throw; the
    // refusal comes only when the line opens.
    port.setSettings(QStringLiteral("9600,N,4,1"));
    QCOMPARE(failureNumber([&] { port.setPortOpen(true); }), int(SerialFailure::BadSettings));
    QVERIFY(!port.PortOpen());
}

void TestQtSerialPort::defaultDevice()
{
    // Without a resolver COMn is /dev/ttyS(n-1); ttyS254 is not there on any usual system.
    QtSerialPort port{PortResolver()};
    // 255 is accepted although 256 is not, so the 8002 below comes from the absent device and not
    // from the number.
    port.setCommPort(255);
    QCOMPARE(failureNumber([&] { port.setPortOpen(true); }), 8002);
}

void TestQtSerialPort::inputIsLatin1WithNul()
{
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    port.setPortOpen(true);
    QCOMPARE(port.Input(), QString());
    // The explicit length keeps the zero byte and what follows; without it the array would end
    // after "A".
    pty.write(QByteArray("A\0\xff\x80\r\n", 6));
    const QString text = inputWithin(port, 6, 5000);
    QCOMPARE(text.size(), 6);
    QCOMPARE(text.at(0), QLatin1Char('A'));
    QCOMPARE(text.at(1).unicode(), ushort(0));
    QCOMPARE(text.at(2).unicode(), ushort(0xff));
    QCOMPARE(text.at(3).unicode(), ushort(0x80));
    // A terminal in its usual line mode would turn the carriage return into a line feed, so this
    // also checks that input arrives untranslated.
    QCOMPARE(text.mid(4), QStringLiteral("\r\n"));
    QCOMPARE(port.Input(), QString());
}

void TestQtSerialPort::outputReachesDevice()
{
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    port.setPortOpen(true);
    port.setOutput(QStringLiteral("~HS"));
    QCOMPARE(pty.read(5000), QByteArray("~HS"));
    port.setOutput(QString::fromUtf8("\xc3\xa9\n")); // é as one Latin-1 byte, no translation
    QCOMPARE(pty.read(5000), QByteArray("\xe9\n"));
}

void TestQtSerialPort::emptyingTheReceiveBuffer()
{
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    port.setPortOpen(true);
    pty.write("stale");
    // The comma expression first lets the port take data, then checks the count, on every retry.
    // The extra parentheses keep the macro from splitting it into two arguments.
    QTRY_VERIFY_WITH_TIMEOUT((port.waitForInput(10), port.InBufferCount() > 0), 5000);
    pty.write("more stale"); // still with the system, not yet with the port
    QTest::qWait(50);
    port.setInBufferCount(0);
    QCOMPARE(port.InBufferCount(), 0);
    QCOMPARE(inputWithin(port, 1, 300), QString());
    // Zero is the way to empty the buffer; a count such as 3 is refused.
    QCOMPARE(failureNumber([&] { port.setInBufferCount(3); }), int(SerialFailure::InvalidValue));
    pty.write("fresh");
    QCOMPARE(inputWithin(port, 5, 5000), QStringLiteral("fresh"));
}

void TestQtSerialPort::notificationFollowsThreshold()
{
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    QSignalSpy spy(&port, &SerialPort::OnComm);
    port.setPortOpen(true);
    pty.write("x");
    QCOMPARE(inputWithin(port, 1, 5000), QStringLiteral("x"));
    QCOMPARE(spy.count(), 0); // threshold 0: no notification for received data

    port.setRThreshold(1);
    pty.write("y");
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 1, 5000);
    // The notification leaves the data for Input(). Only "y" is there because "x" was already read
    // before the threshold was raised.
    QCOMPARE(port.Input(), QStringLiteral("y"));
}

// Data that arrives while a slot of the notification runs an event loop notifies again,
// nested in that slot.
void TestQtSerialPort::notificationWhileItsSlotYields()
{
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    port.setRThreshold(1);
    port.setPortOpen(true);
    QStringList inputs;
    int depth = 0;
    int deepest = 0;
    connect(&port, &SerialPort::OnComm, &port, [&] {
        deepest = std::max(deepest, ++depth);
        inputs << port.Input();
        // Only the first notification runs a nested loop, which bounds the nesting at two. "first"
        // is read at depth 1, "second" is written after 50 ms, inside the 300 ms loop, and is read
        // at depth 2.
        if (inputs.size() == 1) {
            QTimer::singleShot(50, &port, [&pty] { pty.write("second"); });
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
        }
        --depth;
    });
    pty.write("first");
    QTRY_COMPARE_WITH_TIMEOUT(inputs.size(), 2, 5000);
    QCOMPARE(inputs, (QStringList{"first", "second"}));
    QCOMPARE(deepest, 2);
}

void TestQtSerialPort::waitForInputWaitsAndWakes()
{
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    port.setPortOpen(true);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!port.waitForInput(50));
    // Ten milliseconds of slack below the requested 50 allow for timer rounding.
    QVERIFY(timer.elapsed() >= 40);

    pty.sendPaced("z", Pty::Pacing{0, 100});
    timer.restart();
    QVERIFY(port.waitForInput(10000));
    // Returning well before the 10 s limit shows that arriving data ends the wait.
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(port.Input(), QStringLiteral("z"));
    pty.waitSent();

    // A sub-millisecond wait.
    QVERIFY(!port.waitForInputFor(std::chrono::microseconds(200)));
}

void TestQtSerialPort::closedLineFails()
{
    QtSerialPort port(deviceFor(QStringLiteral("/dev/null")));
    QCOMPARE(failureNumber([&] { port.Input(); }), int(SerialFailure::PortClosed));
    QCOMPARE(failureNumber([&] { port.InBufferCount(); }), int(SerialFailure::PortClosed));
    QCOMPARE(failureNumber([&] { port.setInBufferCount(0); }), int(SerialFailure::PortClosed));
    QCOMPARE(failureNumber([&] { port.setOutput(QStringLiteral("~HS")); }),
             int(SerialFailure::PortClosed));
    // Unlike the calls above, waiting on a closed line reports false instead of throwing.
    QVERIFY(!port.waitForInput(1000));
}

void TestQtSerialPort::deviceGoneClosesOnce()
{
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    port.setRThreshold(1);
    port.setPortOpen(true);
    QSignalSpy spy(&port, &SerialPort::OnComm);
    pty.closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!port.PortOpen(), 5000);
    QCOMPARE(spy.count(), 1);
    // Keeps the event loop running a little longer, so that a repeated notification for the same
    // loss would be counted.
    QTest::qWait(200);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(failureNumber([&] { port.Input(); }), int(SerialFailure::PortClosed));
}

void TestQtSerialPort::reopensAfterClose()
{
    Pty pty;
    QtSerialPort port(deviceFor(pty.slavePath()));
    port.setPortOpen(true);
    port.setPortOpen(false);
    pty.write("kept"); // the fixture holds the line, so nothing is lost while closed
    port.setPortOpen(true);
    QCOMPARE(inputWithin(port, 4, 5000), QStringLiteral("kept"));
}

// The tests need an event loop but no windows, so a QCoreApplication is enough. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestQtSerialPort)
#include "tst_qtserialport.moc"
