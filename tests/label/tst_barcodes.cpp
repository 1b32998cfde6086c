#include "label/Barcodes.h"
#include "label/PrintJob.h"
#include "tests/label/LabelJobFixture.h"

#include <QtTest>

using namespace kvl::test;

namespace
{

QMap<QString, QString> barcode(const QString& print, const QString& y = "5100")
{
    return {{"Print", print},
            {"FontName", "Code 128"},
            {"Barcode_Height", "28"},
            {"XXXX", "400"},
            {"YYYY", y}};
}

// Barcode n with its text and date stamp, all printable.
void setUpBarcode(LabelJob& job, int n, const QString& print = "True",
                  const QString& datePrint = "True")
{
    const QString y = QString::number(5100 + 500 * n);
    job.host.layout[QString("Barcode_%1").arg(n)] = barcode(print, y);
    job.host.layout[QString("BarcodeTxt_%1").arg(n)] = textKeys("400", y + "1");
    job.host.layout[QString("PresentDate_%1").arg(n)] = textKeys("3000", y + "2");
    job.host.layout[QString("PresentDate_%1").arg(n)]["Print"] = datePrint;
}

QDateTime march5()
{
    return QDateTime(QDate(2024, 3, 5), QTime(7, 5, 30));
}

} // namespace

class TestBarcodes : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void callAndReadSequence();
    void barcodeFlag_data();
    void barcodeFlag();
    void dateFlag_data();
    void dateFlag();
    void emptyScanData();
    void gapsInNumbering();
    void barcodeKeepsStylesOfPreviousItem();
    void barcodeFailures_data();
    void barcodeFailures();
    void dateStamp_data();
    void dateStamp();
    void groupSwitchOff();

private:
    std::unique_ptr<LabelJob> m_job;
};

void TestBarcodes::init()
{
    m_job = std::make_unique<LabelJob>();
    m_job->host.clock = march5;
    m_job->host.layout["Barcode_Print"]["Value"] = "True";
    m_job->scanData = "KS400M2403050001";
}

void TestBarcodes::cleanup()
{
    m_job.reset();
}

void TestBarcodes::callAndReadSequence()
{
    setUpBarcode(*m_job, 0);
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    QStringList expected{"FontName=Code 128", "FontSize=28", "CurrentX=400", "CurrentY=5100",
                         "PrintText=B{KS400M2403050001}B"};
    expected += textItemLog("KS400M2403050001", "400", "51001");
    expected += textItemLog("202403050705", "3000", "51002");
    QCOMPARE(m_job->drawnLog(), expected);
    QCOMPARE(m_job->readsOf("Barcode_0"),
             (QStringList{"Print", "Print", "FontName", "Barcode_Height", "XXXX", "YYYY"}));
    QCOMPARE(m_job->readsOf("PresentDate_0").mid(0, 3),
             (QStringList{"Print", "Print", "FONTBOLD"}));
    // Barcode, its text, then its stamp; barcode 1 only after all of barcode 0.
    const QStringList& reads = m_job->host.reads;
    QVERIFY(reads.indexOf("Barcode_0/YYYY") < reads.indexOf("BarcodeTxt_0/FONTBOLD"));
    QVERIFY(reads.indexOf("BarcodeTxt_0/YYYY") < reads.indexOf("PresentDate_0/Print"));
    QVERIFY(reads.indexOf("PresentDate_0/YYYY") < reads.indexOf("Barcode_1/Print"));
    QCOMPARE(m_job->readsOf("Barcode_5"), QStringList{"Print"});
    QVERIFY(m_job->readsOf("Barcode_6").isEmpty());
}

void TestBarcodes::barcodeFlag_data()
{
    QTest::addColumn<QString>("print");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<int>("printReads");
    QTest::newRow("1") << "1" << true << 2;
    QTest::newRow("-1") << "-1" << true << 2;
    QTest::newRow("true") << "true" << true << 2;
    QTest::newRow("TRUE") << "TRUE" << true << 2;
    QTest::newRow("0") << "0" << false << 2;
    QTest::newRow("false") << "false" << false << 2;
    QTest::newRow("empty") << "" << false << 1;
}

void TestBarcodes::barcodeFlag()
{
    QFETCH(QString, print);
    QFETCH(bool, printed);
    QFETCH(int, printReads);
    setUpBarcode(*m_job, 0, print);
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    // A skipped barcode takes its text and its stamp with it.
    QCOMPARE(m_job->logLines("PrintText").size(), printed ? 3 : 0);
    QCOMPARE(m_job->readsOf("Barcode_0").count("Print"), printReads);
    QCOMPARE(m_job->readsOf("BarcodeTxt_0").isEmpty(), !printed);
    QCOMPARE(m_job->readsOf("PresentDate_0").isEmpty(), !printed);
}

void TestBarcodes::dateFlag_data()
{
    QTest::addColumn<QString>("print");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("texts");
    QTest::newRow("True") << "True"
                          << "" << 3;
    QTest::newRow("1") << "1"
                       << "" << 3;
    QTest::newRow("False") << "False"
                           << "" << 2;
    QTest::newRow("0") << "0"
                       << "" << 2;
    QTest::newRow("empty") << ""
                           << "" << 2;
    QTest::newRow("yes") << "yes"
                         << "100" << 2;
}

void TestBarcodes::dateFlag()
{
    QFETCH(QString, print);
    QFETCH(QString, error);
    QFETCH(int, texts);
    setUpBarcode(*m_job, 0, "True", print);
    m_job->run();
    QCOMPARE(m_job->host.errCode, error);
    QCOMPARE(m_job->logLines("PrintText").size(), texts);
    QCOMPARE(m_job->logLines("EndDocument").isEmpty(), !error.isEmpty());
}

void TestBarcodes::emptyScanData()
{
    for (int n = 0; n <= 5; ++n)
        setUpBarcode(*m_job, n);
    m_job->scanData.clear();
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    QCOMPARE(m_job->drawnLog(), QStringList());
    QCOMPARE(m_job->host.reads.last(), QString("Barcode_Print/Value"));
}

void TestBarcodes::gapsInNumbering()
{
    setUpBarcode(*m_job, 0);
    setUpBarcode(*m_job, 2);
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    const QStringList texts = m_job->logLines("CurrentY");
    // Barcode, text and stamp of 0, then of 2, each at its own section's place.
    QCOMPARE(texts, (QStringList{"CurrentY=5100", "CurrentY=51001", "CurrentY=51002",
                                 "CurrentY=6100", "CurrentY=61001", "CurrentY=61002"}));
    QCOMPARE(m_job->readsOf("Barcode_1"), QStringList{"Print"});
    QVERIFY(m_job->readsOf("BarcodeTxt_1").isEmpty());
}

void TestBarcodes::barcodeKeepsStylesOfPreviousItem()
{
    // A bold, underlined total weight is the last text item before the barcode.
    m_job->host.layout["TotalWeight"] = textKeys("3000", "6800");
    m_job->host.layout["TotalWeight"]["Print"] = "True";
    m_job->host.layout["TotalWeight"]["FONTBOLD"] = "True";
    m_job->host.layout["TotalWeight"]["FontUnderline"] = "True";
    m_job->host.layout["TotalWeight"]["FillColor"] = "255";
    m_job->totalWeight = "21.3";
    setUpBarcode(*m_job, 0);
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    const auto& drawings = m_job->surface.drawings();
    QCOMPARE(drawings.size(), 4);
    const auto& bars = drawings.at(1);
    QCOMPARE(bars.call, QString("PrintText=B{KS400M2403050001}B"));
    QVERIFY(bars.state.fontBold);
    QVERIFY(bars.state.fontUnderline);
    QCOMPARE(bars.state.fillColor, 255);
    QCOMPARE(bars.state.fontName, QString("Code 128"));
    QCOMPARE(bars.state.fontSize, 28.0f);
}

void TestBarcodes::barcodeFailures_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("Print yes") << "Print"
                               << "yes";
    QTest::newRow("Barcode_Height missing") << "Barcode_Height"
                                            << "";
    QTest::newRow("Barcode_Height bad") << "Barcode_Height"
                                        << "28pt";
    QTest::newRow("XXXX missing") << "XXXX"
                                  << "";
    QTest::newRow("YYYY bad") << "YYYY"
                              << "low";
}

void TestBarcodes::barcodeFailures()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    setUpBarcode(*m_job, 0);
    m_job->host.layout["Barcode_0"][key] = value;
    m_job->run();
    QCOMPARE(m_job->host.raised, QStringList{"100"});
    QVERIFY(m_job->logLines("PrintText").isEmpty());
    QVERIFY(m_job->surface.documentOpen());
}

void TestBarcodes::dateStamp_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("5 March 2024 07:05") << march5() << "202403050705";
    QTest::newRow("afternoon, 24-hour")
        << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << "202412312359";
    QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0)) << "202501010000";
    QTest::newRow("noon") << QDateTime(QDate(2030, 7, 9), QTime(12, 1)) << "203007091201";
}

void TestBarcodes::dateStamp()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, stamp);
    QCOMPARE(kvl::label::dateStamp(when), stamp);
}

void TestBarcodes::groupSwitchOff()
{
    setUpBarcode(*m_job, 0);
    m_job->host.layout["Barcode_Print"]["Value"] = "1";
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    QCOMPARE(m_job->drawnLog(), QStringList());
    QVERIFY(m_job->readsOf("Barcode_0").isEmpty());
}

QTEST_GUILESS_MAIN(TestBarcodes)
#include "tst_barcodes.moc"
