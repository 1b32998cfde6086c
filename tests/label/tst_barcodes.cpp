/*
 * Runs label jobs on settings held in memory and checks what the barcode sections make them read,
 * draw and raise. A new job is built before each test with the barcode group switched on, a scan
 * set and the clock fixed, so that a test only adds its sections, changes one value and runs the
 * job. The checks then compare the host's reads and raised codes with the log of the recording
 * surface, which keeps calls as text. The date stamp, the cleaning of the scan and the refusal
 * messages are also checked by calling the label functions directly.
 */
#include "label/Barcodes.h"
#include "label/PrintJob.h"
#include "tests/label/LabelJobFixture.h"

#include "label/LayoutReader.h"

#include <QtTest>

using namespace kvl::test;

namespace
{

// Gives the keys of a section that prints without error, so a test that spoils one value knows
// that this value caused the failure.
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
    // Each barcode gets its own height, 5100 for 0 and 6100 for 2. The text and stamp below append
    // a digit to that string and do not add to the number: "5100" becomes "51001" and "51002". The
    // log therefore shows which section a position came from.
    const QString y = QString::number(5100 + 500 * n);
    job.host.layout[QString("Barcode_%1").arg(n)] = barcode(print, y);
    job.host.layout[QString("BarcodeTxt_%1").arg(n)] = textKeys("400", y + "1");
    job.host.layout[QString("PresentDate_%1").arg(n)] = textKeys("3000", y + "2");
    job.host.layout[QString("PresentDate_%1").arg(n)]["Print"] = datePrint;
}

// The clock of the jobs. The 30 seconds are there to be dropped: the stamp of this time is
// 202403050705.
QDateTime march5()
{
    return QDateTime(QDate(2024, 3, 5), QTime(7, 5, 30));
}

} // namespace

class TestBarcodes : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function and again for each data row, so no
    // row sees the layout or log of the row before.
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
    void controlCharactersLeaveBarsAndText_data();
    void controlCharactersLeaveBarsAndText();
    void symbologyOfTheSection_data();
    void symbologyOfTheSection();
    void refusedSymbologyGivesTheReason_data();
    void refusedSymbologyGivesTheReason();

private:
    std::unique_ptr<LabelJob> m_job;
};

void TestBarcodes::init()
{
    m_job = std::make_unique<LabelJob>();
    // The function itself is handed over, not a time; the job calls it when it needs the date.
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
    // Only section 0 is filled. The reads further down show what the job does with numbers that
    // have no section.
    setUpBarcode(*m_job, 0);
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    // The bars get the scan wrapped as B{...}B, while the text line gets it bare. Font, size and
    // position must be set before the PrintText they apply to, and the comparison below holds the
    // job to exactly this order.
    QStringList expected{"FontName=Code 128", "FontSize=28", "CurrentX=400", "CurrentY=5100",
                         "PrintText=B{KS400M2403050001}B"};
    expected += textItemLog("KS400M2403050001", "400", "51001");
    expected += textItemLog("202403050705", "3000", "51002");
    QCOMPARE(m_job->drawnLog(), expected);
    // A Print value that is not empty is read twice, an empty one once. SYMBOLOGY is read straight
    // after FontName and before the size and position.
    QCOMPARE(m_job->readsOf("Barcode_0"), (QStringList{"Print", "Print", "FontName", "SYMBOLOGY",
                                                       "Barcode_Height", "XXXX", "YYYY"}));
    QCOMPARE(m_job->readsOf("PresentDate_0").mid(0, 3),
             (QStringList{"Print", "Print", "FONTBOLD"}));
    // Barcode, its text, then its stamp; barcode 1 only after all of barcode 0.
    const QStringList& reads = m_job->host.reads;
    QVERIFY(reads.indexOf("Barcode_0/YYYY") < reads.indexOf("BarcodeTxt_0/FONTBOLD"));
    QVERIFY(reads.indexOf("BarcodeTxt_0/YYYY") < reads.indexOf("PresentDate_0/Print"));
    QVERIFY(reads.indexOf("PresentDate_0/YYYY") < reads.indexOf("Barcode_1/Print"));
    // Numbers run from 0 to 5. A number without a section costs one read of Print, and 6 is not
    // asked for at all.
    QCOMPARE(m_job->readsOf("Barcode_5"), QStringList{"Print"});
    QVERIFY(m_job->readsOf("Barcode_6").isEmpty());
}

void TestBarcodes::barcodeFlag_data()
{
    QTest::addColumn<QString>("print");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<int>("printReads");
    // The flag takes 1, -1 and true in different letter cases as on. The last column shows the
    // path taken: an empty value is settled by the first read, any other value here needs the
    // second.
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
    // Counting the reads tells an empty flag from one that says no, as both print nothing and
    // raise nothing.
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
    // A word that is no flag raises "100". The bars and their text were drawn before the stamp's
    // flag is read, so two texts are already in the log.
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
    // The document is ended exactly when no code was raised; a failed stamp leaves it without
    // EndDocument.
    QCOMPARE(m_job->logLines("EndDocument").isEmpty(), !error.isEmpty());
}

void TestBarcodes::emptyScanData()
{
    // All six sections are filled and printable, so only the empty scan can be the reason that
    // nothing is drawn.
    for (int n = 0; n <= 5; ++n)
        setUpBarcode(*m_job, n);
    m_job->scanData.clear();
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    QCOMPARE(m_job->drawnLog(), QStringList());
    // The group switch is the last value read: with an empty scan the job does not look at any
    // barcode section.
    QCOMPARE(m_job->host.reads.last(), QString("Barcode_Print/Value"));
}

void TestBarcodes::gapsInNumbering()
{
    setUpBarcode(*m_job, 0);
    // Barcode 1 is left out on purpose. A missing section must be passed over and must not end the
    // run through the numbers.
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
    // These styles stay set on the surface after the weight is printed. A barcode section sets
    // only font name, size and position, so the bars inherit the rest.
    m_job->host.layout["TotalWeight"]["Print"] = "True";
    m_job->host.layout["TotalWeight"]["FONTBOLD"] = "True";
    m_job->host.layout["TotalWeight"]["FontUnderline"] = "True";
    m_job->host.layout["TotalWeight"]["FillColor"] = "255";
    m_job->totalWeight = "21.3";
    setUpBarcode(*m_job, 0);
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    const auto& drawings = m_job->surface.drawings();
    // Four drawings in order: the weight, the bars, the text line and the stamp. The bars are
    // therefore at index 1.
    QCOMPARE(drawings.size(), 4);
    const auto& bars = drawings.at(1);
    QCOMPARE(bars.call, QString("PrintText=B{KS400M2403050001}B"));
    QVERIFY(bars.state.fontBold);
    QVERIFY(bars.state.fontUnderline);
    QCOMPARE(bars.state.fillColor, 255);
    QCOMPARE(bars.state.fontName, QString("Code 128"));
    // The size is the Barcode_Height of the section, 28.
    QCOMPARE(bars.state.fontSize, 28.0f);
}

void TestBarcodes::barcodeFailures_data()
{
    // Each row replaces one value of a valid section. The rows called missing use an empty value.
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
    // The whole list is compared, so the code must be raised once and not again for a later
    // barcode.
    QCOMPARE(m_job->host.raised, QStringList{"100"});
    QVERIFY(m_job->logLines("PrintText").isEmpty());
    // The failure comes after the document was begun, and the job leaves it open instead of ending
    // it.
    QVERIFY(m_job->surface.documentOpen());
}

void TestBarcodes::dateStamp_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("5 March 2024 07:05") << march5() << "202403050705";
    // Seconds are cut off, not rounded: 23:59:59 gives 2359 and stays on the same day.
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
    // The group switch is stricter than the Print flag of a section: "True" turns the group on,
    // but "1", which would print a single barcode, leaves it off.
    m_job->host.layout["Barcode_Print"]["Value"] = "1";
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    QCOMPARE(m_job->drawnLog(), QStringList());
    QVERIFY(m_job->readsOf("Barcode_0").isEmpty());
}

void TestBarcodes::controlCharactersLeaveBarsAndText_data()
{
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QString>("data");
    QTest::newRow("CR LF at the end") << "KM450M2612000123\r\n"
                                      << "KM450M2612000123";
    QTest::newRow("LF at the end") << "KM450M2612000123\n"
                                   << "KM450M2612000123";
    QTest::newRow("CR LF inside") << "KM450M26\r\n12000123"
                                  << "KM450M2612000123";
    QTest::newRow("at the start") << "\x02KM450M2612000123\x03"
                                  << "KM450M2612000123";
    // NUL is added as a QChar because a C string literal would end there. The literal is split
    // after \x7f because a hex escape takes in all hex digits that follow it and would swallow
    // 000123.
    QTest::newRow("tab, NUL and DEL inside") << QString("KM450\tM26") + QChar(0) +
                                                    "12\x7f"
                                                    "000123"
                                             << "KM450M2612000123";
    // Puts the 32 characters from 0x00 to 0x1F between A and B; only the two letters may remain.
    QTest::newRow("every C0 character") << [] {
        QString all = "A";
        for (char16_t c = 0; c < 0x20; ++c)
            all += QChar(c);
        return all + "B";
    }() << "AB";
    // Only control characters go: blanks, other punctuation and letters beyond ASCII stay.
    QTest::newRow("blanks kept") << " KM 450 M \r\n"
                                 << " KM 450 M ";
    // U+0085 is a control character too, but from the C1 range, which is kept. What goes is the
    // range below 0x20 and 0x7F.
    QTest::newRow("Latin-1 and C1 kept") << QString("KM\u00e9\u0085") << QString("KM\u00e9\u0085");
    QTest::newRow("unchanged") << "KM450M2612000123"
                               << "KM450M2612000123";
    QTest::newRow("nothing left") << "\r\n"
                                  << "";
}

// The bars and the text line beside them get the scan without control characters, at the
// ends and inside; a scan of nothing else prints neither.
void TestBarcodes::controlCharactersLeaveBarsAndText()
{
    QFETCH(QString, scan);
    QFETCH(QString, data);
    // The function is checked alone first, so a wrong result here is told apart from a job that
    // does not use the cleaned scan.
    QCOMPARE(kvl::label::printableScanData(scan), data);
    setUpBarcode(*m_job, 0);
    m_job->scanData = scan;
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    // A scan that is empty after cleaning behaves like an empty scan: no bars, no text line and no
    // stamp, and no code raised.
    if (data.isEmpty()) {
        QCOMPARE(m_job->drawnLog(), QStringList());
        return;
    }
    QCOMPARE(
        m_job->logLines("PrintText"),
        (QStringList{"PrintText=B{" + data + "}B", "PrintText=" + data, "PrintText=202403050705"}));
}

void TestBarcodes::symbologyOfTheSection_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("symbology"); // the SYMBOLOGY key; empty: none
    QTest::addColumn<QString>("drawnIn");
    // The drawn font follows three cases. Without a key the section's font is kept, even a text
    // font. With a key that differs from the font's own symbology, the symbology's name takes the
    // font's place, spelled in one way: "code 39" gives Code39 and "EAN-13" gives EAN13. With a
    // key that agrees, the font is kept.
    QTest::newRow("font says it") << "Libre Barcode 128"
                                  << ""
                                  << "Libre Barcode 128";
    QTest::newRow("text font, no key") << "Arial"
                                       << ""
                                       << "Arial";
    QTest::newRow("key, text font") << "Arial"
                                    << "Code128"
                                    << "Code128";
    QTest::newRow("key, barcode font of none") << "XYZ Barcode"
                                               << "code 39"
                                               << "Code39";
    QTest::newRow("key over the font's symbology") << "Code 39"
                                                   << "QR"
                                                   << "QR";
    // The scan set in init is no EAN number. The recording surface accepts it all the same, so
    // this row checks the choice of name and not the drawing of bars.
    QTest::newRow("key, EAN") << "Free 3 of 9"
                              << "EAN-13"
                              << "EAN13";
    QTest::newRow("key agrees with the font") << "IDAutomationC128"
                                              << "CODE128"
                                              << "IDAutomationC128";
    // A key of blanks counts as no key, so it is not refused as an unknown symbology.
    QTest::newRow("blank key") << "Code 128"
                               << "  "
                               << "Code 128";
}

// The font the bars are drawn in: the key's symbology wins over the font's name.
void TestBarcodes::symbologyOfTheSection()
{
    QFETCH(QString, font);
    QFETCH(QString, symbology);
    QFETCH(QString, drawnIn);
    setUpBarcode(*m_job, 0);
    m_job->host.layout["Barcode_0"]["FontName"] = font;
    // Without this test an empty row would still add the key; here the section has no SYMBOLOGY
    // entry at all.
    if (!symbology.isEmpty())
        m_job->host.layout["Barcode_0"]["SYMBOLOGY"] = symbology;
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    const auto& bars = m_job->surface.drawings().at(0);
    QCOMPARE(bars.call, QString("PrintText=B{KS400M2403050001}B"));
    QCOMPARE(bars.state.fontName, drawnIn);
}

void TestBarcodes::refusedSymbologyGivesTheReason_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("symbology");
    QTest::addColumn<QString>("reason");
    // Both kinds of refusal, the unknown font and the unknown key, end with the same list of
    // accepted names.
    const QString names = "Code128, Code39, EAN13 or QR";
    QTest::newRow("barcode font of none")
        << "XYZ Barcode"
        << ""
        << "[Barcode_0] FontName=\"XYZ Barcode\" names no barcode symbology known here; set "
           "SYMBOLOGY to " +
               names;
    QTest::newRow("symbology drawn nowhere here")
        << "Code 93"
        << ""
        << "[Barcode_0] FontName=\"Code 93\" names no barcode symbology known here; set "
           "SYMBOLOGY to " +
               names;
    QTest::newRow("unknown key") << "Code 128"
                                 << "DataMatrix"
                                 << "[Barcode_0] SYMBOLOGY=\"DataMatrix\" is not a barcode "
                                    "symbology known here; use " +
                                        names;
    // A key must name the symbology and nothing more. "Code 128 Wide" is refused although it
    // begins with an accepted name, and the text font beside it does not rescue the label.
    QTest::newRow("font name as key") << "Arial"
                                      << "Code 128 Wide"
                                      << "[Barcode_0] SYMBOLOGY=\"Code 128 Wide\" is not a barcode "
                                         "symbology known here; use " +
                                             names;
}

// A barcode that would print as letters under "OK" fails the label with "100" and says why:
// the section, the key and its value.
void TestBarcodes::refusedSymbologyGivesTheReason()
{
    QFETCH(QString, font);
    QFETCH(QString, symbology);
    QFETCH(QString, reason);
    setUpBarcode(*m_job, 0);
    m_job->host.layout["Barcode_0"]["FontName"] = font;
    // For the first two rows this stores an empty key, which the job treats like a missing one, so
    // the message is about FontName.
    m_job->host.layout["Barcode_0"]["SYMBOLOGY"] = symbology;
    m_job->run();
    QCOMPARE(m_job->host.raised, QStringList{"100"});
    QVERIFY(m_job->logLines("PrintText").isEmpty());
    QVERIFY(m_job->logLines("EndDocument").isEmpty());

    // The job turns the failure into a code. Calling printBarcodes directly on the same layout
    // lets the exception through, so that its full text can be compared.
    kvl::label::LayoutReader layout(m_job->host);
    kvl::label::RecordingSurface surface;
    surface.BeginDocument();
    try {
        kvl::label::printBarcodes(layout, surface, m_job->scanData, march5);
        // Reached only when no LayoutError was thrown.
        QFAIL("the barcode was printed");
    } catch (const kvl::label::LayoutError& error) {
        QCOMPARE(QString::fromStdString(error.what()), reason);
    }
}

// No GUI application is needed, as nothing here is rendered or measured: fonts are only names in
// the log.
QTEST_GUILESS_MAIN(TestBarcodes)
#include "tst_barcodes.moc"
