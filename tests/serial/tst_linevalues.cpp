/*
 * Checks four text conversions of the serial code: port setting to number, four line values to
 * settings text, settings text to line settings, and the test for a finished scan. QtTest runs
 * each test function once per row of the _data function of the same name. Refusal takes two forms:
 * portNumberFromSetting throws ValueError, while parseLineSettings returns an empty optional.
 * Joining the values does not judge them, so lineSettingsText can build text that
 * parseLineSettings then refuses, such as ",,,".
 */
#include "serial/LineSettings.h"
#include "serial/PortSettings.h"
#include "serial/ScannerInput.h"
#include "serial/ValueError.h"

#include <QtTest>

using namespace kvl::serial;

// Needed for the parity and stop-bit columns of parseSettings_data.
Q_DECLARE_METATYPE(QSerialPort::Parity)
Q_DECLARE_METATYPE(QSerialPort::StopBits)

// Conversions of the serial keys of info.ini and of the settings text the port takes.
class TestLineValues : public QObject
{
    Q_OBJECT
private slots:
    void portNumber_data();
    void portNumber();
    void badPortNumber_data();
    void badPortNumber();
    void settingsText_data();
    void settingsText();
    void parseSettings_data();
    void parseSettings();
    void rejectSettings_data();
    void rejectSettings();
    void scanComplete_data();
    void scanComplete();
};

// The first three characters are skipped whatever they are and the rest is read as a number, so
// "ABC5" gives 5. Zero and negative numbers pass, as the conversion does not judge whether such a
// port can exist.
void TestLineValues::portNumber_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("number");
    QTest::newRow("COM3") << "COM3" << 3;
    QTest::newRow("COM12") << "COM12" << 12;
    QTest::newRow("prefix not looked at") << "ABC5" << 5;
    QTest::newRow("lower case") << "com7" << 7;
    QTest::newRow("zero") << "COM0" << 0;
    QTest::newRow("negative") << "COM-1" << -1;
    QTest::newRow("blank inside") << "COM 4" << 4;
    QTest::newRow("fraction rounds") << "COM3.6" << 4;
    // A half goes to the even neighbour: 2.5 gives 2, while 3.5 gives 4.
    QTest::newRow("tie to even down") << "COM2.5" << 2;
    QTest::newRow("tie to even up") << "COM3.5" << 4;
    // The result range is that of a signed 16-bit number; badPortNumber_data holds the values one
    // step outside it.
    QTest::newRow("largest") << "COM32767" << 32767;
    QTest::newRow("smallest") << "COM-32768" << -32768;
    QTest::newRow("leading zeros") << "COM007" << 7;
    // &H marks hexadecimal, 1 * 16 + 15 = 31, and &O marks octal, where 10 is 8.
    QTest::newRow("hexadecimal") << "COM&H1F" << 31;
    QTest::newRow("octal") << "COM&O10" << 8;
}

void TestLineValues::portNumber()
{
    QFETCH(QString, value);
    QFETCH(int, number);
    // The cast gives both sides of QCOMPARE the same type.
    QCOMPARE(int(portNumberFromSetting(value)), number);
}

void TestLineValues::badPortNumber_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("COM alone") << "COM";
    QTest::newRow("short") << "CO";
    QTest::newRow("letter") << "COMx";
    QTest::newRow("trailing letter") << "COM3x";
    QTest::newRow("blank only") << "COM ";
    QTest::newRow("too large") << "COM32768";
    QTest::newRow("too small") << "COM-32769";
    // The range holds after rounding: 32767.5 goes to the even 32768, which is one too many.
    QTest::newRow("rounds out of range") << "COM32767.5";
    QTest::newRow("C hexadecimal") << "COM0x3";
    // &H8000 is 32768. It is refused and not wrapped round to -32768, although the decimal -32768
    // is accepted.
    QTest::newRow("hexadecimal beyond 16 bits") << "COM&H8000";
    QTest::newRow("infinity") << "COMinf";
}

void TestLineValues::badPortNumber()
{
    QFETCH(QString, value);
    QVERIFY_THROWS_EXCEPTION(ValueError, portNumberFromSetting(value));
}

void TestLineValues::settingsText_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("text");
    QTest::newRow("usual") << QStringList{"9600", "N", "8", "1"} << "9600,N,8,1";
    QTest::newRow("case kept") << QStringList{"9600", "n", "8", "1"} << "9600,n,8,1";
    // Empty values keep their places, so four of them leave three commas.
    QTest::newRow("all empty") << QStringList{"", "", "", ""} << ",,,";
    QTest::newRow("blanks kept") << QStringList{" 9600", "E ", "7", "1.5"} << " 9600,E ,7,1.5";
}

void TestLineValues::settingsText()
{
    QFETCH(QStringList, values);
    QFETCH(QString, text);
    // Each row must supply four values, as the list is indexed without a look at its length.
    QCOMPARE(lineSettingsText(values[0], values[1], values[2], values[3]), text);
}

void TestLineValues::parseSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QSerialPort::Parity>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<QSerialPort::StopBits>("stopBits");
    QTest::newRow("9600,N,8,1") << "9600,N,8,1" << 9600 << QSerialPort::NoParity << 8
                                << QSerialPort::OneStop;
    QTest::newRow("lower-case parity")
        << "9600,n,8,1" << 9600 << QSerialPort::NoParity << 8 << QSerialPort::OneStop;
    QTest::newRow("even") << "19200,E,7,2" << 19200 << QSerialPort::EvenParity << 7
                          << QSerialPort::TwoStop;
    // The parity letter is taken in either case.
    QTest::newRow("odd lower") << "1200,o,5,1.5" << 1200 << QSerialPort::OddParity << 5
                               << QSerialPort::OneAndHalfStop;
    QTest::newRow("mark") << "300,M,8,1" << 300 << QSerialPort::MarkParity << 8
                          << QSerialPort::OneStop;
    QTest::newRow("space lower") << "110,s,6,1" << 110 << QSerialPort::SpaceParity << 6
                                 << QSerialPort::OneStop;
    // Four is the smallest number of data bits taken; the refused rows hold three and nine.
    QTest::newRow("four data bits")
        << "9600,N,4,1" << 9600 << QSerialPort::NoParity << 4 << QSerialPort::OneStop;
    QTest::newRow("fast") << "115200,N,8,1" << 115200 << QSerialPort::NoParity << 8
                          << QSerialPort::OneStop;
}

void TestLineValues::parseSettings()
{
    QFETCH(QString, text);
    QFETCH(int, baud);
    QFETCH(QSerialPort::Parity, parity);
    QFETCH(int, dataBits);
    QFETCH(QSerialPort::StopBits, stopBits);
    const std::optional<LineSettings> line = parseLineSettings(text);
    // QVERIFY leaves the function on failure, so the optional is dereferenced below only when it
    // holds a value.
    QVERIFY(line.has_value());
    QCOMPARE(line->baudRate, baud);
    QCOMPARE(line->parity, parity);
    QCOMPARE(line->dataBits, dataBits);
    QCOMPARE(line->stopBits, stopBits);
}

void TestLineValues::rejectSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("three commas") << ",,,";
    QTest::newRow("three items") << "9600,N,8";
    QTest::newRow("five items") << "9600,N,8,1,1";
    QTest::newRow("unknown parity") << "9600,X,8,1";
    QTest::newRow("two parity letters") << "9600,NN,8,1";
    QTest::newRow("nine data bits") << "9600,N,9,1";
    QTest::newRow("three data bits") << "9600,N,3,1";
    QTest::newRow("three stop bits") << "9600,N,8,3";
    // Refused although its value is 1: the spelling of the stop bits counts, not just the number.
    QTest::newRow("stop bits 1.0") << "9600,N,8,1.0";
    // Blanks are not trimmed here, and lineSettingsText keeps them, so a blank in a setting leads
    // to a refusal.
    QTest::newRow("leading blank") << " 9600,N,8,1";
    QTest::newRow("blank after comma") << "9600, N,8,1";
    QTest::newRow("zero baud") << "0,N,8,1";
    QTest::newRow("negative baud") << "-9600,N,8,1";
    QTest::newRow("baud with letter") << "96x0,N,8,1";
    // This rate fits an int, so it is refused by an upper limit on the rate. The 99999999999 of
    // the next row does not fit 32 bits at all.
    QTest::newRow("baud too high") << "4000001,N,8,1";
    QTest::newRow("baud overflows") << "99999999999,N,8,1";
    QTest::newRow("semicolons") << "9600;N;8;1";
}

void TestLineValues::rejectSettings()
{
    QFETCH(QString, text);
    QVERIFY(!parseLineSettings(text).has_value());
}

void TestLineValues::scanComplete_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("complete");
    QTest::newRow("CR LF") << "ABC123\r\n" << true;
    // CR and LF count in either order, and other characters may stand between or after them; one
    // of the two alone does not finish a scan.
    QTest::newRow("LF then CR") << "ABC\n123\r" << true;
    QTest::newRow("apart") << "\rABC\n" << true;
    QTest::newRow("CR alone") << "ABC\r" << false;
    QTest::newRow("LF alone") << "ABC\n" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLineValues::scanComplete()
{
    QFETCH(QString, text);
    QFETCH(bool, complete);
    QCOMPARE(isScanComplete(text), complete);
}

// Text conversions need no window system, so the test also runs without a display.
QTEST_GUILESS_MAIN(TestLineValues)
#include "tst_linevalues.moc"
