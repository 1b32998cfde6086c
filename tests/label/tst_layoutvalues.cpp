#include "LayoutValues.h"

#include <QtTest>

#include <clocale>
#include <optional>

using namespace kvl::label;

Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<float>)
Q_DECLARE_METATYPE(std::optional<qint32>)

class TestLayoutValues : public QObject
{
    Q_OBJECT
private slots:
    void switchRule_data();
    void switchRule();
    void boolean_data();
    void boolean();
    void number_data();
    void number();
    void numberIgnoresSystemLocale();
    void colour_data();
    void colour();
    void blank_data();
    void blank();
};

void TestLayoutValues::switchRule_data()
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

void TestLayoutValues::switchRule()
{
    QFETCH(QString, value);
    QFETCH(bool, on);
    QCOMPARE(IsSwitchOn(value), on);
}

void TestLayoutValues::boolean_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<bool>>("result");
    const std::optional<bool> none;
    QTest::newRow("true") << "true" << std::optional(true);
    QTest::newRow("True") << "True" << std::optional(true);
    QTest::newRow("TRUE") << "TRUE" << std::optional(true);
    QTest::newRow("false") << "false" << std::optional(false);
    QTest::newRow("FALSE") << "FALSE" << std::optional(false);
    QTest::newRow("1") << "1" << std::optional(true);
    QTest::newRow("-1") << "-1" << std::optional(true);
    QTest::newRow("0") << "0" << std::optional(false);
    QTest::newRow("0.0") << "0.0" << std::optional(false);
    QTest::newRow("-0") << "-0" << std::optional(false);
    QTest::newRow("2.5") << "2.5" << std::optional(true);
    QTest::newRow("tiny") << "1e-50" << std::optional(true);
    QTest::newRow("blanks") << " True " << std::optional(true);
    QTest::newRow("empty") << "" << none;
    QTest::newRow("yes") << "yes" << none;
    QTest::newRow("no") << "no" << none;
    QTest::newRow("on") << "on" << none;
    QTest::newRow("truex") << "truex" << none;
    QTest::newRow("comma decimal") << "0,5" << none;
    QTest::newRow("huge") << "1e400" << none;
    QTest::newRow("fullwidth") << QString::fromUtf8("ｔｒｕｅ") << none;
}

void TestLayoutValues::boolean()
{
    QFETCH(QString, value);
    QFETCH(std::optional<bool>, result);
    QCOMPARE(ToBoolean(value), result);
}

void TestLayoutValues::number_data()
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

void TestLayoutValues::number()
{
    QFETCH(QString, value);
    QFETCH(std::optional<float>, result);
    QCOMPARE(ToNumber(value), result);
}

void TestLayoutValues::numberIgnoresSystemLocale()
{
    // A system whose decimal separator is the comma still reads "10.5" as ten and a half.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto half = ToNumber(QStringLiteral("10.5"));
    const auto comma = ToNumber(QStringLiteral("10,5"));
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(QLocale::c());
    QCOMPARE(half, std::optional(10.5f));
    QCOMPARE(comma, std::optional<float>());
    if (!german)
        qInfo("de_DE.UTF-8 is not installed; checked with the Qt default locale only");
}

void TestLayoutValues::colour_data()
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
    QTest::newRow("blanks") << " 255 " << std::optional<qint32>(255);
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
}

void TestLayoutValues::colour()
{
    QFETCH(QString, value);
    QFETCH(std::optional<qint32>, result);
    QCOMPARE(ToColour(value), result);
}

void TestLayoutValues::blank_data()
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

void TestLayoutValues::blank()
{
    QFETCH(QString, value);
    QFETCH(bool, blank);
    QCOMPARE(IsBlank(value), blank);
}

QTEST_GUILESS_MAIN(TestLayoutValues)
#include "tst_layoutvalues.moc"
