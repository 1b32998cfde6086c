#include "common/ValueText.h"

#include <QtTest>

#include <clocale>
#include <optional>

using namespace kvl;

Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<float>)
Q_DECLARE_METATYPE(std::optional<qint32>)
Q_DECLARE_METATYPE(std::optional<qint16>)

// The one set of value conversions that the serial keys, the layout keys and the window share.
class TestValueText : public QObject
{
    Q_OBJECT
private slots:
    void switchRule_data();
    void switchRule();
    void boolean_data();
    void boolean();
    void integer_data();
    void integer();
    void number_data();
    void number();
    void numberIgnoresSystemLocale();
    void colour_data();
    void colour();
    void blank_data();
    void blank();
};

void TestValueText::switchRule_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("tRuE") << "tRuE" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("-1") << "-1" << false;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("blank before") << " TRUE" << false;
    QTest::newRow("blank after") << "TRUE " << false;
    QTest::newRow("false") << "False" << false;
    QTest::newRow("TRUE1") << "TRUE1" << false;
}

void TestValueText::switchRule()
{
    QFETCH(QString, value);
    QFETCH(bool, on);
    QCOMPARE(isSwitchOn(value), on);
}

void TestValueText::boolean_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<bool>>("result");
    const std::optional<bool> none;
    QTest::newRow("true") << "true" << std::optional(true);
    QTest::newRow("True") << "True" << std::optional(true);
    QTest::newRow("TRUE") << "TRUE" << std::optional(true);
    QTest::newRow("tRuE") << "tRuE" << std::optional(true);
    QTest::newRow("false") << "false" << std::optional(false);
    QTest::newRow("FALSE") << "FALSE" << std::optional(false);
    QTest::newRow("1") << "1" << std::optional(true);
    QTest::newRow("-1") << "-1" << std::optional(true);
    QTest::newRow("0") << "0" << std::optional(false);
    QTest::newRow("0.0") << "0.0" << std::optional(false);
    QTest::newRow("-0") << "-0" << std::optional(false);
    QTest::newRow("2.5") << "2.5" << std::optional(true);
    QTest::newRow("1e3") << "1e3" << std::optional(true);
    QTest::newRow("tiny") << "1e-50" << std::optional(true);
    // Below double precision the number is zero.
    QTest::newRow("beyond tiny") << "1e-400" << std::optional(false);
    QTest::newRow("blanks") << " True " << std::optional(true);
    // Any white space around the value, as the status switch has always allowed.
    QTest::newRow("carriage return") << "True\r" << std::optional(true);
    QTest::newRow("vertical tab") << "1\v" << std::optional(true);
    QTest::newRow("line feed") << "False\n" << std::optional(false);
    QTest::newRow("ideographic space")
        << QString(QStringLiteral("True") + QChar(0x3000)) << std::optional(true);
    QTest::newRow("no-break space")
        << QString(QChar(0xa0) + QStringLiteral("0")) << std::optional(false);
    // Hexadecimal and octal numbers, as every Boolean conversion of the host language reads.
    QTest::newRow("&H1") << "&H1" << std::optional(true);
    QTest::newRow("&h0") << "&h0" << std::optional(false);
    QTest::newRow("&HFFFFFFFF") << "&HFFFFFFFF" << std::optional(true);
    QTest::newRow("&O7 with blanks") << " &O7 " << std::optional(true);
    QTest::newRow("&H without digits") << "&H" << none;
    QTest::newRow("&H nine digits") << "&H000000001" << none;
    QTest::newRow("&HG") << "&HG" << none;
    QTest::newRow("&X1") << "&X1" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("yes") << "yes" << none;
    QTest::newRow("no") << "no" << none;
    QTest::newRow("on") << "on" << none;
    QTest::newRow("truex") << "truex" << none;
    QTest::newRow("Truee") << "Truee" << none;
    QTest::newRow("T") << "T" << none;
    QTest::newRow("1x") << "1x" << none;
    QTest::newRow("inf") << "inf" << none;
    QTest::newRow("nan") << "nan" << none;
    QTest::newRow("inner blank") << "Tr ue" << none;
    QTest::newRow("nul") << QString(QStringLiteral("1") + QChar(0)) << none;
    QTest::newRow("comma decimal") << "0,5" << none;
    // Beyond double precision the conversion overflows.
    QTest::newRow("huge") << "1e400" << none;
    QTest::newRow("huge negative") << "-1e400" << none;
    // Letter case is compared as Unicode folds it: the long s is an s.
    QTest::newRow("long s") << QString::fromUtf8("FALſE") << std::optional(false);
    QTest::newRow("fullwidth") << QString::fromUtf8("ｔｒｕｅ") << none;
}

void TestValueText::boolean()
{
    QFETCH(QString, value);
    QFETCH(std::optional<bool>, result);
    QCOMPARE(toBoolean(value), result);
}

void TestValueText::integer_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<qint16>>("result");
    const std::optional<qint16> none;
    QTest::newRow("whole") << "3" << std::optional<qint16>(3);
    QTest::newRow("blanks") << " 7 " << std::optional<qint16>(7);
    QTest::newRow("white space") << "\t12\r\n" << std::optional<qint16>(12);
    QTest::newRow("rounds") << "3.6" << std::optional<qint16>(4);
    QTest::newRow("tie to even down") << "2.5" << std::optional<qint16>(2);
    QTest::newRow("tie to even up") << "3.5" << std::optional<qint16>(4);
    QTest::newRow("largest") << "32767.4" << std::optional<qint16>(32767);
    QTest::newRow("smallest") << "-32768.5" << std::optional<qint16>(-32768);
    QTest::newRow("rounds beyond") << "32767.5" << none;
    QTest::newRow("too small") << "-32769" << none;
    QTest::newRow("exponent") << "1e3" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("word") << "three" << none;
    QTest::newRow("inner blank") << "1 2" << none;
    QTest::newRow("&H10") << "&H10" << std::optional<qint16>(16);
    QTest::newRow("&h7fff") << "&h7fff" << std::optional<qint16>(32767);
    QTest::newRow("&O17 with blanks") << " &O17\t" << std::optional<qint16>(15);
    QTest::newRow("&HFFFFFFFF is -1") << "&HFFFFFFFF" << std::optional<qint16>(-1);
    QTest::newRow("&HFFFF8000") << "&HFFFF8000" << std::optional<qint16>(-32768);
    QTest::newRow("&HFFFF overflows") << "&HFFFF" << none;
    QTest::newRow("&H8000 overflows") << "&H8000" << none;
    QTest::newRow("&H sign") << "&H-1" << none;
    QTest::newRow("&H alone") << "&H" << none;
}

void TestValueText::integer()
{
    QFETCH(QString, value);
    QFETCH(std::optional<qint16>, result);
    QCOMPARE(toInteger(value), result);
}

void TestValueText::number_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<float>>("result");
    const std::optional<float> none;
    QTest::newRow("whole") << "100" << std::optional(100.0f);
    QTest::newRow("half") << "10.5" << std::optional(10.5f);
    QTest::newRow("single precision") << "0.1" << std::optional(0.1f);
    QTest::newRow("plus") << "+7" << std::optional(7.0f);
    QTest::newRow("minus") << "-250" << std::optional(-250.0f);
    QTest::newRow("leading point") << ".5" << std::optional(0.5f);
    QTest::newRow("trailing point") << "5." << std::optional(5.0f);
    QTest::newRow("exponent") << "1.5e3" << std::optional(1500.0f);
    QTest::newRow("blanks") << "  5170 " << std::optional(5170.0f);
    QTest::newRow("tab") << "\t12" << std::optional(12.0f);
    QTest::newRow("line end") << "5170\r\n" << std::optional(5170.0f);
    QTest::newRow("ideographic space")
        << QString(QChar(0x3000) + QStringLiteral("8")) << std::optional(8.0f);
    QTest::newRow("empty") << "" << none;
    QTest::newRow("blank") << " " << none;
    QTest::newRow("comma") << "10,5" << none;
    QTest::newRow("thousands") << "1,000" << none;
    QTest::newRow("word") << "ten" << none;
    QTest::newRow("unit") << "100tw" << none;
    QTest::newRow("two signs") << "+-5" << none;
    QTest::newRow("point only") << "." << none;
    QTest::newRow("bare exponent") << "1e" << none;
    QTest::newRow("hex") << "0x10" << none;
    QTest::newRow("inf") << "inf" << none;
    QTest::newRow("nan") << "nan" << none;
    QTest::newRow("beyond single") << "1e39" << none;
    QTest::newRow("inner blank") << "10 5" << none;
    QTest::newRow("nul") << QString(QStringLiteral("10") + QChar(0)) << none;
    QTest::newRow("arabic digits") << QString::fromUtf8("١٠") << none;
}

void TestValueText::number()
{
    QFETCH(QString, value);
    QFETCH(std::optional<float>, result);
    QCOMPARE(toSingle(value), result);
}

void TestValueText::numberIgnoresSystemLocale()
{
    // A system whose decimal separator is the comma still reads "10.5" as ten and a half.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto half = toSingle(QStringLiteral("10.5"));
    const auto comma = toSingle(QStringLiteral("10,5"));
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(QLocale::c());
    QCOMPARE(half, std::optional(10.5f));
    QCOMPARE(comma, std::optional<float>());
    if (!german)
        qInfo("de_DE.UTF-8 is not installed; checked with the Qt default locale only");
}

void TestValueText::colour_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<qint32>>("result");
    const std::optional<qint32> none;
    QTest::newRow("zero") << "0" << std::optional<qint32>(0);
    QTest::newRow("green") << "65280" << std::optional<qint32>(65280);
    QTest::newRow("white") << "16777215" << std::optional<qint32>(16777215);
    QTest::newRow("minus one") << "-1" << std::optional<qint32>(-1);
    QTest::newRow("plus") << "+255" << std::optional<qint32>(255);
    QTest::newRow("largest") << "2147483647" << std::optional<qint32>(2147483647);
    QTest::newRow("smallest") << "-2147483648" << std::optional<qint32>(-2147483647 - 1);
    QTest::newRow("hex green") << "&H00FF00" << std::optional<qint32>(0x00ff00);
    QTest::newRow("hex lower") << "&hff" << std::optional<qint32>(255);
    QTest::newRow("hex eight digits") << "&HFFFFFFFF" << std::optional<qint32>(-1);
    QTest::newRow("hex high bit") << "&H80000000" << std::optional<qint32>(-2147483647 - 1);
    QTest::newRow("octal") << "&O17" << std::optional<qint32>(15);
    QTest::newRow("octal lower") << "&o777" << std::optional<qint32>(511);
    QTest::newRow("octal eleven digits") << "&O37777777777" << std::optional<qint32>(-1);
    QTest::newRow("blanks") << " 255 " << std::optional<qint32>(255);
    QTest::newRow("white space") << "\t&HFF\r" << std::optional<qint32>(255);
    QTest::newRow("empty") << "" << none;
    QTest::newRow("too large") << "2147483648" << none;
    QTest::newRow("too small") << "-2147483649" << none;
    QTest::newRow("fraction") << "1.5" << none;
    QTest::newRow("word") << "red" << none;
    QTest::newRow("two signs") << "+-1" << none;
    QTest::newRow("minus plus") << "-+1" << none;
    QTest::newRow("sign only") << "-" << none;
    QTest::newRow("hex nine digits") << "&H100000000" << none;
    QTest::newRow("hex empty") << "&H" << none;
    QTest::newRow("hex bad digit") << "&HFG" << none;
    QTest::newRow("hex sign") << "&H-1" << none;
    QTest::newRow("hex suffix") << "&HFF&" << none;
    QTest::newRow("c hex") << "0xFF" << none;
    QTest::newRow("octal beyond 32 bits") << "&O40000000000" << none;
    QTest::newRow("octal twelve digits") << "&O000000000001" << none;
    QTest::newRow("octal bad digit") << "&O8" << none;
    QTest::newRow("other radix") << "&B101" << none;
}

void TestValueText::colour()
{
    QFETCH(QString, value);
    QFETCH(std::optional<qint32>, result);
    QCOMPARE(toColour(value), result);
}

void TestValueText::blank_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("blanks") << "   " << true;
    QTest::newRow("text") << " 20.5 " << false;
    QTest::newRow("semicolon") << ";" << false;
    // Only the blank is trimmed; a tab is content.
    QTest::newRow("tab") << "\t" << false;
}

void TestValueText::blank()
{
    QFETCH(QString, value);
    QFETCH(bool, blank);
    QCOMPARE(isBlank(value), blank);
}

QTEST_GUILESS_MAIN(TestValueText)
#include "tst_valuetext.moc"
