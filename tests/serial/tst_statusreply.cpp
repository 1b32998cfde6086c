/*
 * Checks the printer's status reply from both ends. A PrinterStatus goes through buildStatusReply
 * to text, normaliseStatusReply cuts that text into 26 fields, and evaluateStatus compares the
 * fields with settings fetched by name and returns the numbers of the conditions that hold, joined
 * by commas. ToBinary and communicationDigits, which turn a settings field into binary digits,
 * have tests of their own. Replies written out by hand are run against the reader and the builder,
 * so that a mistake the two share would still show.
 */
#include "StatusReply.h"
#include "serial/BaudCodes.h"
#include "serial/StatusDecoder.h"
#include "serial/ToBinary.h"
#include "serial/ValueError.h"

#include <QtTest>

using namespace kvl::serial;

namespace
{

using Keys = QHash<QString, QString>;

// The printer's side of a comparison: the line settings it reports, with the paper, pause, buffer,
// head and ribbon flags left clear for a test to set.
PrinterStatus lineStatus(const char* baud, const char* parity, int dataBits)
{
    return printerStatusForLine(QString::fromLatin1(baud), QString::fromLatin1(parity), dataBits);
}

// The settings side, under the names evaluateStatus asks for. Data bits are text here and a number
// in lineStatus, which lets a row try "08" against a printer that reports 8.
Keys lineKeys(const char* baud, const char* parity, const char* dataBits)
{
    return {{"BAUD", baud}, {"PARITY", parity}, {"DATABITS", dataBits}};
}

// Replies to "~HS" as a printer sends them: three lines of STX, fields, ETX, CR LF. Line 1:
// communication settings, paper out, paused, label length, formats waiting, buffer full,
// diagnostic mode, partial format, unused, corrupt RAM, under and over temperature. Line 2:
// function settings, unused, head open, ribbon out, thermal transfer, print mode, width mode,
// label waiting, labels remaining, format while printing, stored graphics. Line 3: password,
// static RAM.
// clang-format off
const char kFit9600[] = "\x02" "030,0,0,0812,000,0,0,0,000,0,0,0" "\x03\r\n"
                        "\x02" "001,0,0,0,1,0,0,0,00000000,1,000" "\x03\r\n"
                        "\x02" "1234,0" "\x03\r\n";
const char kPaperAndRibbonOut[] = "\x02" "030,1,0,0812,000,0,0,0,000,0,0,0" "\x03\r\n"
                                  "\x02" "001,0,0,1,1,0,0,0,00000000,1,000" "\x03\r\n"
                                  "\x02" "1234,0" "\x03\r\n";
const char kHeadOpen[] = "\x02" "030,0,0,0812,000,0,0,0,000,0,0,0" "\x03\r\n"
                         "\x02" "001,0,1,0,1,0,0,0,00000000,1,000" "\x03\r\n"
                         "\x02" "1234,0" "\x03\r\n";
const char kPausedAndFull[] = "\x02" "030,0,1,0812,000,1,0,0,000,0,0,0" "\x03\r\n"
                              "\x02" "001,0,0,0,1,0,0,0,00000000,1,000" "\x03\r\n"
                              "\x02" "1234,0" "\x03\r\n";
// 19200 baud, even parity, 7 data bits.
const char k19200E7[] = "\x02" "119,0,0,0812,000,0,0,0,000,0,0,0" "\x03\r\n"
                        "\x02" "001,0,0,0,1,0,0,0,00000000,1,000" "\x03\r\n"
                        "\x02" "1234,0" "\x03\r\n";
// A busy printer at 38400 8N: formats waiting, a label waiting, labels remaining, too hot.
const char kBusy38400[] = "\x02" "281,0,0,1218,002,0,0,1,000,0,0,1" "\x03\r\n"
                          "\x02" "129,0,0,0,1,2,4,1,00000012,0,004" "\x03\r\n"
                          "\x02" "0000,1" "\x03\r\n";
// clang-format on

} // namespace

// QTest keeps each cell of a data table by its metatype, so the type is declared here to serve as
// a column.
Q_DECLARE_METATYPE(kvl::serial::PrinterStatus)

// The printer's status reply: building it, taking it apart, and the conditions it shows.
class TestStatusReply : public QObject
{
    Q_OBJECT
private slots:
    // QTest pairs the slots by name: the one ending in _data fills the table, and its partner then
    // runs once for each row. Rename both together, or the partner runs without its rows.
    void toBinary_data();
    void toBinary();
    void toBinaryOverflow();
    void communicationDigits_data();
    void communicationDigits();
    void replyShape_data();
    void replyShape();
    void communicationField_data();
    void communicationField();
    void normaliseFields();
    void normaliseTooFewPieces_data();
    void normaliseTooFewPieces();
    void conditions_data();
    void conditions();
    void goldenReplies_data();
    void goldenReplies();
    void builderWritesTheGoldenReplies();
    void rawFieldConditions_data();
    void rawFieldConditions();
    void undecidableDigit();
    void keysReadWhenCompared();
};

void TestStatusReply::toBinary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digits");
    QTest::newRow("034") << "034"
                         << "100010";
    QTest::newRow("0") << "0"
                       << "0";
    QTest::newRow("1") << "1"
                       << "1";
    QTest::newRow("2") << "2"
                       << "10";
    // Blanks are dropped wherever they stand, so the digits close up to 17, which is 16 + 1.
    QTest::newRow("blanks around and inside") << " 1 7 "
                                              << "10001";
    QTest::newRow("511") << "511"
                         << "111111111";
    // Nine binary digits reach 511, so 999 needs a tenth; nothing is cut off.
    QTest::newRow("999 has ten digits") << "999"
                                        << "1111100111";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks only") << "   "
                                 << "";
    // Length is judged, not value: ten characters give no digits, while the nine of the next row
    // are read as 3.
    QTest::newRow("ten characters") << "1234567890"
                                    << "";
    QTest::newRow("nine characters") << "000000003"
                                     << "11";
    QTest::newRow("no number") << "abc"
                               << "0";
    // Reading stops at the first character that cannot belong to the number, which leaves 12. Text
    // with no number at its start, as in the row above, counts as 0.
    QTest::newRow("leading number") << "12abc"
                                    << "1100";
    // A half goes to the even neighbour: 2.5 becomes 2, binary 10, while 2.6 becomes 3, binary 11.
    QTest::newRow("fraction rounds to even") << "2.5"
                                             << "10";
    QTest::newRow("fraction rounds up") << "2.6"
                                        << "11";
    QTest::newRow("exponent") << "1e2"
                              << "1100100";
    // The remainder by 2 keeps the sign: -5 leaves -1 and -6 leaves 0, and no further digit
    // follows for either.
    QTest::newRow("negative") << "-5"
                              << "-1";
    QTest::newRow("negative even") << "-6"
                                   << "0";
}

void TestStatusReply::toBinary()
{
    QFETCH(QString, text);
    QFETCH(QString, digits);
    QCOMPARE(ToBinary(text), digits);
}

void TestStatusReply::toBinaryOverflow()
{
    // Both texts are short enough to be read, but their values do not fit a 32-bit signed integer;
    // 3e9 is above 2147483647. That throws, whereas too long a text gives an empty result.
    QVERIFY_THROWS_EXCEPTION(ValueError, ToBinary(QStringLiteral("9e99")));
    QVERIFY_THROWS_EXCEPTION(ValueError, ToBinary(QStringLiteral("3e9")));
    QCOMPARE(ToBinary(QStringLiteral("2147483647")), QString()); // ten characters
    // A value too small for a double becomes 0 and is no error.
    QCOMPARE(ToBinary(QStringLiteral("1e-999")), QStringLiteral("0"));
}

// The digits are filled up with zeros on the left to nine, so that each setting keeps its place:
// 34 is 100010 and becomes 000100010.
void TestStatusReply::communicationDigits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("digits");
    QTest::newRow("034") << "034"
                         << "000100010";
    QTest::newRow("000") << "000"
                         << "000000000";
    QTest::newRow("511") << "511"
                         << "111111111";
    QTest::newRow("longer kept whole") << "999"
                                       << "1111100111";
    // The sign stays in front and the zeros go between it and the digit. The result has ten
    // characters, and the first of them is the sign, which shifts what the places mean.
    QTest::newRow("negative") << "-5"
                              << "-000000001";
    // No zeros are added to an empty field; undecidableDigit shows what evaluateStatus does with
    // it.
    QTest::newRow("empty") << ""
                           << "";
}

void TestStatusReply::communicationDigits()
{
    QFETCH(QString, field);
    QFETCH(QString, digits);
    // The full name is needed, since inside this class the plain one means the test slot.
    QCOMPARE(kvl::serial::communicationDigits(field), digits);
}

void TestStatusReply::replyShape_data()
{
    QTest::addColumn<PrinterStatus>("status");
    QTest::newRow("fit") << PrinterStatus{};
    PrinterStatus all;
    all.paperOut = all.paused = all.bufferFull = all.headUp = all.ribbonOut = true;
    // The baud code is spread over the first and the last three of the nine digits. With the other
    // bits set as well the field cannot pass 511, so it keeps its three characters.
    all.baudCode = QStringLiteral("1111");
    all.evenParity = all.parityEnabled = all.dtrHandshake = true;
    QTest::newRow("every flag") << all;
}

void TestStatusReply::replyShape()
{
    QFETCH(PrinterStatus, status);
    const QString reply = buildStatusReply(status);
    QCOMPARE(reply.size(), 82);
    const QStringList lines = reply.split(QStringLiteral("\r\n"));
    // The reply ends in CR LF, so the split leaves an empty fourth piece.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[3], QString());
    const QList<QList<int>> widths = {
        {3, 1, 1, 4, 3, 1, 1, 1, 3, 1, 1, 1}, {3, 1, 1, 1, 1, 1, 1, 1, 8, 1, 3}, {4, 1}};
    for (int l = 0; l < 3; ++l) {
        const QString& line = lines[l];
        QCOMPARE(line.front(), QChar(2));
        QCOMPARE(line.back(), QChar(3));
        // Leaves out STX and ETX, which would otherwise widen the first and last fields.
        const QStringList fields = line.mid(1, line.size() - 2).split(QLatin1Char(','));
        // The counts must agree before the loop below may index widths by field; a failed QCOMPARE
        // leaves the test here.
        QCOMPARE(fields.size(), widths[l].size());
        for (int f = 0; f < fields.size(); ++f)
            QCOMPARE(fields[f].size(), widths[l][f]);
    }
}

// In the nine digits, the first and the last three together are the baud code: 9600 is 0110 and
// 38400 is 1001. Digit 3 is 1 for even parity, digit 4 is 1 when there is parity at all, and digit
// 6 is 1 for 8 data bits.
void TestStatusReply::communicationField_data()
{
    QTest::addColumn<PrinterStatus>("status");
    QTest::addColumn<QString>("field");
    // 9600 8N1: 0 0 0 0 1 1 110
    QTest::newRow("9600,N,8") << lineStatus("9600", "N", 8) << "030";
    // 19200 7E: 0 0 1 1 1 0 111
    QTest::newRow("19200,E,7") << lineStatus("19200", "E", 7) << "119";
    // 600 7O: 0 0 0 1 1 0 010
    QTest::newRow("600,O,7") << lineStatus("600", "O", 7) << "050";
    // 38400 8N: 1 0 0 0 1 1 001
    QTest::newRow("38400,N,8") << lineStatus("38400", "N", 8) << "281";
}

void TestStatusReply::communicationField()
{
    QFETCH(PrinterStatus, status);
    QFETCH(QString, field);
    QCOMPARE(kvl::serial::communicationField(status), field);
}

void TestStatusReply::normaliseFields()
{
    PrinterStatus status = lineStatus("9600", "N", 8);
    status.paperOut = true;
    status.ribbonOut = true;
    const QStringList fields = normaliseStatusReply(buildStatusReply(status));
    // 12, 11 and 2 fields, and the empty piece after the last line end.
    QCOMPARE(fields.size(), 26);
    QCOMPARE(fields[0], QStringLiteral("030"));
    QCOMPARE(fields[1], QStringLiteral("1"));    // paper out
    QCOMPARE(fields[3], QStringLiteral("0812")); // label length
    QCOMPARE(fields[11], QStringLiteral("0"));   // last of line 1
    QCOMPARE(fields[12], QStringLiteral("001")); // first of line 2
    QCOMPARE(fields[15], QStringLiteral("1"));   // ribbon out
    QCOMPARE(fields[20], QStringLiteral("00000000"));
    QCOMPARE(fields[23], QStringLiteral("1234"));
    QCOMPARE(fields[24], QStringLiteral("0"));
    QCOMPARE(fields[25], QString());

    // Pieces after the 26th are dropped.
    QCOMPARE(normaliseStatusReply(buildStatusReply(status) + QStringLiteral(",x,y")).size(), 26);
}

void TestStatusReply::normaliseTooFewPieces_data()
{
    QTest::addColumn<QString>("reply");
    QString commasGone = buildStatusReply(PrinterStatus{});
    // The reply keeps its 82 characters, but the line ends alone leave far fewer than 26 pieces.
    commasGone.replace(QLatin1Char(','), QLatin1Char('.'));
    QTest::newRow("commas garbled") << commasGone;
    QTest::newRow("empty") << QString();
    // The right length does not help a reply that has no separators.
    QTest::newRow("82 letters") << QString(82, QLatin1Char('A'));
    QString oneFieldLess = buildStatusReply(PrinterStatus{});
    // Joins the first two fields, which leaves 25 pieces, one short of what is needed.
    oneFieldLess.remove(oneFieldLess.indexOf(QLatin1Char(',')), 1);
    QTest::newRow("one comma less") << oneFieldLess;
}

void TestStatusReply::normaliseTooFewPieces()
{
    QFETCH(QString, reply);
    QVERIFY_THROWS_EXCEPTION(ValueError, normaliseStatusReply(reply));
}

// Condition 1 is a difference in baud, 2 in parity, 3 in data bits; 5 is paper out, 6 paused, 7
// buffer full, 8 head open and 9 ribbon out. They are listed in rising order, and no row expects a
// 4.
void TestStatusReply::conditions_data()
{
    QTest::addColumn<PrinterStatus>("status");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("conditions");

    const PrinterStatus fit = lineStatus("9600", "N", 8);
    QTest::newRow("fit") << fit << lineKeys("9600", "N", "8") << "";

    PrinterStatus s = fit;
    s.paperOut = true;
    QTest::newRow("paper out") << s << lineKeys("9600", "N", "8") << "5";
    s = fit;
    s.paused = true;
    QTest::newRow("paused") << s << lineKeys("9600", "N", "8") << "6";
    s = fit;
    s.bufferFull = true;
    QTest::newRow("buffer full") << s << lineKeys("9600", "N", "8") << "7";
    s = fit;
    s.headUp = true;
    QTest::newRow("head open") << s << lineKeys("9600", "N", "8") << "8";
    s = fit;
    s.ribbonOut = true;
    QTest::newRow("ribbon out") << s << lineKeys("9600", "N", "8") << "9";
    s = fit;
    s.paperOut = s.ribbonOut = true;
    QTest::newRow("paper and ribbon out") << s << lineKeys("9600", "N", "8") << "5,9";
    // Paper and ribbon are still out from the row above, so this completes the five flags.
    s.paused = s.bufferFull = s.headUp = true;
    QTest::newRow("every flag") << s << lineKeys("9600", "N", "8") << "5,6,7,8,9";
    QTest::newRow("everything") << s << lineKeys("19200", "E", "7") << "1,2,3,5,6,7,8,9";

    QTest::newRow("baud differs") << fit << lineKeys("19200", "N", "8") << "1";
    // An empty setting is compared like any other text and so differs from 9600.
    QTest::newRow("baud empty") << fit << lineKeys("", "N", "8") << "1";
    QTest::newRow("baud and paper") <<
        [] {
            PrinterStatus p = lineStatus("9600", "N", 8);
            p.paperOut = true;
            return p;
        }() << lineKeys("19200", "N", "8")
                                    << "1,5";
    QTest::newRow("code 1011 is 14400")
        << lineStatus("14400", "N", 8) << lineKeys("14400", "N", "8") << "";
    QTest::newRow("code 1011 against 9600")
        << lineStatus("14400", "N", 8) << lineKeys("9600", "N", "8") << "1";
    // Code 0000 is a real rate, not a sign that the rate is unknown.
    QTest::newRow("code 0000 is 110")
        << lineStatus("110", "N", 8) << lineKeys("110", "N", "8") << "";
    // These four codes give no rate to compare, so condition 1 stays away whatever BAUD says.
    for (const char* code : {"1100", "1101", "1110", "1111"}) {
        s = fit;
        s.baudCode = QString::fromLatin1(code);
        QTest::newRow(qPrintable(QStringLiteral("code %1 skips baud").arg(code)))
            << s << lineKeys("9600", "N", "8") << "";
    }

    // Digit 3 is 0 for odd parity as well as for none, so the keys N and O both agree with it, and
    // the check cannot tell one from the other.
    QTest::newRow("odd parity reported, key N")
        << lineStatus("9600", "O", 8) << lineKeys("9600", "N", "8") << "";
    QTest::newRow("odd parity reported, key O")
        << lineStatus("9600", "O", 8) << lineKeys("9600", "O", "8") << "";
    QTest::newRow("digit 3 zero, key E") << fit << lineKeys("9600", "E", "8") << "2";
    // The key's letter case counts: a small n is not taken for N, and the same holds for e further
    // down.
    QTest::newRow("digit 3 zero, key n") << fit << lineKeys("9600", "n", "8") << "2";
    QTest::newRow("digit 3 zero, key empty") << fit << lineKeys("9600", "", "8") << "2";
    QTest::newRow("even reported, key E")
        << lineStatus("9600", "E", 8) << lineKeys("9600", "E", "8") << "";
    QTest::newRow("even reported, key N")
        << lineStatus("9600", "E", 8) << lineKeys("9600", "N", "8") << "2";
    QTest::newRow("even reported, key e")
        << lineStatus("9600", "E", 8) << lineKeys("9600", "e", "8") << "2";

    QTest::newRow("7 bits reported, key 7")
        << lineStatus("9600", "N", 7) << lineKeys("9600", "N", "7") << "";
    QTest::newRow("7 bits reported, key 8")
        << lineStatus("9600", "N", 7) << lineKeys("9600", "N", "8") << "3";
    // Data bits are compared as text, so "08" differs from "8" although the numbers are equal.
    QTest::newRow("8 bits reported, key 08") << fit << lineKeys("9600", "N", "08") << "3";
    QTest::newRow("baud and data bits") << fit << lineKeys("2400", "N", "7") << "1,3";
}

void TestStatusReply::conditions()
{
    QFETCH(PrinterStatus, status);
    QFETCH(Keys, keys);
    QFETCH(QString, conditions);
    // The status takes the way a real reply would, through text and back, before it is judged.
    const QStringList fields = normaliseStatusReply(buildStatusReply(status));
    // The hash gives an empty string for a name it lacks, which evaluateStatus would see as an
    // empty setting.
    QCOMPARE(evaluateStatus(fields, [&keys](const QString& key) { return keys.value(key); }),
             conditions);
}

void TestStatusReply::goldenReplies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("conditions");
    const Keys line9600 = lineKeys("9600", "N", "8");
    QTest::newRow("fit") << kFit9600 << line9600 << "";
    QTest::newRow("paper and ribbon out") << kPaperAndRibbonOut << line9600 << "5,9";
    QTest::newRow("head open") << kHeadOpen << line9600 << "8";
    QTest::newRow("paused, buffer full") << kPausedAndFull << line9600 << "6,7";
    // 119 is 001110111: the baud code is 0111 and not 0110, digit 3 is 1 where N wants 0, and
    // digit 6 is 0 where 8 wants 1.
    QTest::newRow("19200 E 7 against 9600 N 8") << k19200E7 << line9600 << "1,2,3";
    QTest::newRow("19200 E 7 as set") << k19200E7 << lineKeys("19200", "E", "7") << "";
    // Waiting formats, remaining labels and the temperature field are filled in here, and none of
    // them gives a condition.
    QTest::newRow("busy printer, fit") << kBusy38400 << lineKeys("38400", "N", "8") << "";
    QTest::newRow("busy printer against 9600") << kBusy38400 << line9600 << "1";
}

void TestStatusReply::goldenReplies()
{
    QFETCH(QString, reply);
    QFETCH(Keys, keys);
    QFETCH(QString, conditions);
    // A literal with a field of the wrong width fails here, before it is read.
    QCOMPARE(reply.size(), 82);
    const QStringList fields = normaliseStatusReply(reply);
    QCOMPARE(evaluateStatus(fields, [&keys](const QString& key) { return keys.value(key); }),
             conditions);
}

// The simulator and the other tests build their replies; they must be what a printer sends.
void TestStatusReply::builderWritesTheGoldenReplies()
{
    PrinterStatus status = lineStatus("9600", "N", 8);
    QCOMPARE(buildStatusReply(status), QString::fromLatin1(kFit9600));
    status.paperOut = status.ribbonOut = true;
    QCOMPARE(buildStatusReply(status), QString::fromLatin1(kPaperAndRibbonOut));
    // Starts again from a clear status, since the flags set above would otherwise carry over into
    // this reply.
    status = lineStatus("9600", "N", 8);
    status.headUp = true;
    QCOMPARE(buildStatusReply(status), QString::fromLatin1(kHeadOpen));
    status = lineStatus("9600", "N", 8);
    status.paused = status.bufferFull = true;
    QCOMPARE(buildStatusReply(status), QString::fromLatin1(kPausedAndFull));
    QCOMPARE(buildStatusReply(lineStatus("19200", "E", 7)), QString::fromLatin1(k19200E7));
}

void TestStatusReply::rawFieldConditions_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("conditions");
    // "abc" reads as 0: baud code 0000 (110), odd or none, 7 data bits.
    QTest::newRow("no number in field 1") << "abc"
                                          << "0"
                                          << "1,3";
    // 34 is 000100010. The baud code 0010 is 600 against 9600, digit 3 is 0 and agrees with N, and
    // digit 6 is 0, which means 7 data bits against 8.
    QTest::newRow("034 is 600 7O") << "034"
                                   << "0"
                                   << "1,3";
    QTest::newRow("flag 2 counts as set") << "030"
                                          << "2"
                                          << "";
    QTest::newRow("flag blank") << "030"
                                << " "
                                << "";
    // Of the flags tried here, 1 alone gives condition 5; a 2 and a blank give none.
    QTest::newRow("flag 1") << "030"
                            << "1"
                            << "5";
    // A negative number: digit 1 is the sign, so no baud code; digits 3 and 6 are 0.
    QTest::newRow("negative field") << "-5"
                                    << "0"
                                    << "3";
}

void TestStatusReply::rawFieldConditions()
{
    QFETCH(QString, settings);
    QFETCH(QString, flag);
    QFETCH(QString, conditions);
    // These fields skip the builder and the reader, so that texts no PrinterStatus would produce
    // can be tried. The zeros keep every flag clear except the one under test.
    QStringList fields(26, QStringLiteral("0"));
    fields[0] = settings;
    fields[1] = flag;
    const Keys keys = lineKeys("9600", "N", "8");
    QCOMPARE(evaluateStatus(fields, [&keys](const QString& key) { return keys.value(key); }),
             conditions);
}

void TestStatusReply::undecidableDigit()
{
    // An empty settings field gives no digits; the parity digit cannot be compared.
    QStringList fields(26, QStringLiteral("0"));
    fields[0] = QString();
    // Answers every name alike; the tests here end in an exception, not in a comparison that needs
    // a fitting value.
    const auto key = [](const QString&) { return QStringLiteral("9600"); };
    QVERIFY_THROWS_EXCEPTION(ValueError, evaluateStatus(fields, key));
    // 25 empty strings are one field short, and the settings field among them has no digits
    // either.
    QVERIFY_THROWS_EXCEPTION(ValueError, evaluateStatus(QStringList(25), key));
}

// Records the order in which evaluateStatus asks for settings. The conditions it returns are
// ignored.
void TestStatusReply::keysReadWhenCompared()
{
    QStringList read;
    const auto key = [&read](const QString& k) {
        read << k;
        // Any name but BAUD gets N. That does not fit DATABITS, but a difference does not stop the
        // later look-ups or change their order.
        return k == QLatin1String("BAUD") ? QStringLiteral("9600") : QStringLiteral("N");
    };
    PrinterStatus status = lineStatus("9600", "N", 8);
    // One of the codes without a rate.
    status.baudCode = QStringLiteral("1100");
    evaluateStatus(normaliseStatusReply(buildStatusReply(status)), key);
    // Without a baud code, BAUD is not read at all.
    QVERIFY(!read.contains(QStringLiteral("BAUD")));
    QVERIFY(read.contains(QStringLiteral("PARITY")));
    // Baud comes first, then parity, then data bits, each asked for when its turn comes.
    QCOMPARE(read.last(), QStringLiteral("DATABITS"));

    // Without this, first() would still report the run above.
    read.clear();
    evaluateStatus(normaliseStatusReply(buildStatusReply(lineStatus("9600", "N", 8))), key);
    QCOMPARE(read.first(), QStringLiteral("BAUD"));
}

QTEST_GUILESS_MAIN(TestStatusReply)
#include "tst_statusreply.moc"
