#include "common/ErrorCode.h"
#include "common/FolderFiles.h"
#include "common/PortDevice.h"
#include "common/PrinterCondition.h"

#include <QtTest>

using namespace kvl;

Q_DECLARE_METATYPE(std::optional<ErrorCode>)
Q_DECLARE_METATYPE(std::optional<PrinterCondition>)

// The codes, the printer conditions, the folder's files and the port devices.
class TestCommonFacts : public QObject
{
    Q_OBJECT
private slots:
    void codes_data();
    void codes();
    void codeTextIsExact_data();
    void codeTextIsExact();
    void conditions_data();
    void conditions();
    void conditionList();
    void folderFiles();
    void portDevice_data();
    void portDevice();
};

void TestCommonFacts::codes_data()
{
    QTest::addColumn<ErrorCode>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("check failed") << ErrorCode::CheckFailed << "10";
    QTest::newRow("database missing") << ErrorCode::DatabaseMissing << "11";
    QTest::newRow("ini missing") << ErrorCode::IniMissing << "12";
    QTest::newRow("scanner line") << ErrorCode::ScannerLine << "13";
    QTest::newRow("invalid printer port") << ErrorCode::InvalidPrinterPort << "14";
    QTest::newRow("window database") << ErrorCode::WindowDatabase << "15";
    QTest::newRow("database") << ErrorCode::Database << "16";
    QTest::newRow("duplicate model") << ErrorCode::DuplicateModel << "17";
    QTest::newRow("print failed") << ErrorCode::PrintFailed << "100";
}

void TestCommonFacts::codes()
{
    QFETCH(ErrorCode, code);
    QFETCH(QString, text);
    QCOMPARE(codeText(code), text);
    QCOMPARE(errorCodeFromText(text), std::optional(code));
}

void TestCommonFacts::codeTextIsExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("unused 4") << "4";
    QTest::newRow("condition") << "5";
    QTest::newRow("leading zero") << "016";
    QTest::newRow("blank before") << " 16";
    QTest::newRow("blank after") << "16 ";
    QTest::newRow("between") << "18";
    QTest::newRow("condition list") << "1,5";
}

void TestCommonFacts::codeTextIsExact()
{
    QFETCH(QString, text);
    QCOMPARE(errorCodeFromText(text), std::optional<ErrorCode>());
}

void TestCommonFacts::conditions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<PrinterCondition>>("condition");
    QTest::addColumn<QString>("words");
    QTest::newRow("1") << "1" << std::optional(PrinterCondition::BaudRate)
                       << "baud rate differs from BAUD of [PRINTER]";
    QTest::newRow("2") << "2" << std::optional(PrinterCondition::Parity)
                       << "parity differs from PARITY of [PRINTER]";
    QTest::newRow("3") << "3" << std::optional(PrinterCondition::DataBits)
                       << "data bits differ from DATABITS of [PRINTER]";
    QTest::newRow("5") << "5" << std::optional(PrinterCondition::PaperOut) << "paper out";
    QTest::newRow("6") << "6" << std::optional(PrinterCondition::Paused) << "printer paused";
    QTest::newRow("7") << "7" << std::optional(PrinterCondition::BufferFull)
                       << "receive buffer full";
    QTest::newRow("8") << "8" << std::optional(PrinterCondition::HeadOpen) << "print head open";
    QTest::newRow("9") << "9" << std::optional(PrinterCondition::RibbonOut) << "ribbon out";
    QTest::newRow("4 unused") << "4" << std::optional<PrinterCondition>() << "";
    QTest::newRow("a code") << "10" << std::optional<PrinterCondition>() << "";
    QTest::newRow("leading zero") << "05" << std::optional<PrinterCondition>() << "";
}

void TestCommonFacts::conditions()
{
    QFETCH(QString, text);
    QFETCH(std::optional<PrinterCondition>, condition);
    QFETCH(QString, words);
    QCOMPARE(conditionFromText(text), condition);
    if (condition) {
        QCOMPARE(conditionText(*condition), text);
        QCOMPARE(conditionWords(*condition), words);
    }
}

void TestCommonFacts::conditionList()
{
    QCOMPARE(conditionListText({}), QString());
    QCOMPARE(conditionListText({PrinterCondition::PaperOut}), QStringLiteral("5"));
    QCOMPARE(conditionListText({PrinterCondition::BaudRate, PrinterCondition::PaperOut,
                                PrinterCondition::RibbonOut}),
             QStringLiteral("1,5,9"));
}

void TestCommonFacts::folderFiles()
{
    QCOMPARE(iniFilePath(QStringLiteral("/srv/line1")), QStringLiteral("/srv/line1/info.ini"));
    QCOMPARE(modelDatabasePath(QStringLiteral("/srv/line1")),
             QStringLiteral("/srv/line1/Korvel_DB.mdb"));
    QCOMPARE(folderFile(QStringLiteral("/srv/line1"), QStringLiteral("logo.bmp")),
             QStringLiteral("/srv/line1/logo.bmp"));
}

void TestCommonFacts::portDevice_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("mapped");
    QTest::addColumn<QString>("device");
    QTest::newRow("COM1") << 1 << ""
                          << "/dev/ttyS0";
    QTest::newRow("COM4") << 4 << ""
                          << "/dev/ttyS3";
    QTest::newRow("COM255") << 255 << ""
                            << "/dev/ttyS254";
    QTest::newRow("mapped") << 3 << "/dev/ttyUSB0"
                            << "/dev/ttyUSB0";
}

void TestCommonFacts::portDevice()
{
    QFETCH(int, port);
    QFETCH(QString, mapped);
    QFETCH(QString, device);
    QCOMPARE(kvl::portDevice(port, mapped), device);
    QCOMPARE(portMapKey(port), QStringLiteral("COM%1").arg(port));
}

QTEST_GUILESS_MAIN(TestCommonFacts)
#include "tst_commonfacts.moc"
