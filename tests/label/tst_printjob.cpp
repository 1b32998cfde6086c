#include "label/PrintJob.h"
#include "settings/IniFile.h"
#include "tests/label/LabelJobFixture.h"

#include <QDir>
#include <QImage>
#include <QtTest>

#include <algorithm>

using namespace kvl::test;

namespace
{

struct Group {
    const char* section;
    const char* key;
    const char* marker; // a log line that only this group draws
};

// The eight groups in the order the job draws them.
const Group kGroups[] = {
    {"Fixed_Line", "Value", "DrawLine=100,150,5170,150,0"},
    {"FixdTxt_Print", "Value", "PrintText=Fixed"},
    {"Fixed_Image_Print", "Value", "DrawPicture="},
    {"ChangeTxt_Print", "Value", "PrintText=KS-400M"},
    {"GlassID_Print", "Value", "PrintText=G1"},
    {"TotalWeight", "Print", "PrintText=21.3"},
    {"GlassTotalQty_Print", "Value", "PrintNumber=2"},
    {"Barcode_Print", "Value", "PrintText=B{SN0001}B"},
};

QStringList switchReads()
{
    QStringList reads;
    for (const Group& g : kGroups)
        reads.append(QString("%1/%2").arg(g.section, g.key));
    return reads;
}

QMap<QString, QString> item(const QString& y, const QString& print = QString())
{
    auto keys = textKeys("300", y);
    if (!print.isEmpty())
        keys["Print"] = print;
    return keys;
}

// One item in every group, every group switched on.
void setUpFullLabel(LabelJob& job)
{
    auto& l = job.host.layout;
    for (const Group& g : kGroups)
        l[g.section][g.key] = "True";
    l["Outside_LinePrint"]["Value"] = "True";
    l["Fixed_txt0"] = item("300", "True");
    l["Fixed_txt0"]["Value"] = "Fixed";
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QVERIFY(logo.save(job.host.testFolder().file("logo.png")));
    l["Fixed_Img0"] = {{"Print", "True"}, {"Value", "logo.png"}, {"XXXX", "250"},
                       {"YYYY", "250"},   {"WWWW", "800"},       {"HHHH", "800"}};
    l["Chg_txt0"] = item("1200", "True");
    l["GlassID_0"] = item("5000");
    l["GlassID_1"] = item("5200");
    l["TotalWeight"] = item("6700", "True");
    l["GlassTotal_Qty"] = item("6900");
    l["Barcode_0"] = {{"Print", "True"},
                      {"FontName", "Code 128"},
                      {"Barcode_Height", "28"},
                      {"XXXX", "400"},
                      {"YYYY", "5500"}};
    l["BarcodeTxt_0"] = item("6100");
    l["PresentDate_0"] = item("6300", "True");
    job.modelFields = QStringList{"KS-400M"};
    job.scanData = "SN0001";
    job.glassId = "G1;G2;";
    job.totalWeight = "21.3";
}

} // namespace

class TestPrintJob : public QObject
{
    Q_OBJECT
private slots:
    void groupOrder();
    void switchRule_data();
    void switchRule();
    void allSwitchesOff();
    void switchesReadWhenConditionsFail();
    void missingIniFile_data();
    void missingIniFile();
    void printerConditionsEndBeforeDocument();
    void failingPrinterCheckStillPrints();
    void copies_data();
    void copies();
    void failurePath_data();
    void failurePath();
    void lastFieldIndex_data();
    void lastFieldIndex();
    void layoutEditAppliesToNextLabel();
};

void TestPrintJob::groupOrder()
{
    LabelJob job;
    setUpFullLabel(job);
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.host.raised, QStringList());
    const QStringList log = job.surface.log();
    QCOMPARE(log.mid(0, 3), (QStringList{"BeginDocument", "Copies=1", "PrintQuality=-3"}));
    QCOMPARE(log.last(), QString("EndDocument"));
    qsizetype previous = -1;
    for (const Group& g : kGroups) {
        const auto found = std::find_if(log.cbegin(), log.cend(), [&](const QString& line) {
            return line.startsWith(QLatin1String(g.marker));
        });
        const qsizetype at = found - log.cbegin();
        QVERIFY2(at > previous, g.section);
        previous = at;
    }
    // Each group switch is read before anything of its group, in the same order.
    qsizetype previousRead = -1;
    for (const QString& read : switchReads()) {
        const qsizetype at = job.host.reads.indexOf(read);
        QVERIFY2(at > previousRead, qPrintable(read));
        previousRead = at;
    }
    QCOMPARE(job.surface.endedDocuments().size(), 1);
}

void TestPrintJob::switchRule_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");
    const QList<QPair<QString, bool>> values{{"true", true},   {"True", true},    {"TRUE", true},
                                             {"1", false},     {"-1", false},     {"yes", false},
                                             {"", false},      {" TRUE", false},  {"TRUE ", false},
                                             {"False", false}, {QString(), false}};
    for (int g = 0; g < 8; ++g) {
        for (const auto& [value, on] : values) {
            const QString shown = value.isNull() ? "missing" : "\"" + value + "\"";
            QTest::addRow("%s %s", kGroups[g].section, qPrintable(shown)) << g << value << on;
        }
    }
}

void TestPrintJob::switchRule()
{
    QFETCH(int, group);
    QFETCH(QString, value);
    QFETCH(bool, on);
    LabelJob job;
    setUpFullLabel(job);
    const Group& g = kGroups[group];
    if (value.isNull())
        job.host.layout[g.section].remove(g.key);
    else
        job.host.layout[g.section][g.key] = value;
    job.run();
    QCOMPARE(job.host.errCode, QString());
    for (int other = 0; other < 8; ++other) {
        const bool drawn = !job.logLines(kGroups[other].marker).isEmpty();
        // The glass total counts the glass IDs of this job: with them off it has nothing.
        const bool expected = other == group || (group == 4 && other == 6) ? on : true;
        QVERIFY2(drawn == expected, kGroups[other].section);
    }
}

void TestPrintJob::allSwitchesOff()
{
    LabelJob job;
    job.modelFields = QStringList{"KS-400M"};
    job.scanData = "SN0001";
    job.glassId = "G1;";
    job.totalWeight = "21.3";
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.surface.log(),
             (QStringList{"BeginDocument", "Copies=1", "PrintQuality=-3", "EndDocument"}));
    QCOMPARE(job.host.reads, switchReads());
    QCOMPARE(job.glassId, QString("G1;"));
    QCOMPARE(job.surface.endedDocuments().size(), 1);
}

void TestPrintJob::switchesReadWhenConditionsFail()
{
    // Every switch on, but no record, no glass IDs, no weight and no scan: each switch is still
    // read once, in order, and nothing is drawn.
    LabelJob job;
    for (const Group& g : kGroups)
        job.host.layout[g.section][g.key] = "True";
    job.host.layout["Fixed_Line"]["Value"] = "False";
    job.host.layout["FixdTxt_Print"]["Value"] = "False";
    job.host.layout["Fixed_Image_Print"]["Value"] = "False";
    job.glassId = "   ";
    job.totalWeight = "  ";
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.host.reads, switchReads());
    QCOMPARE(job.drawnLog(), QStringList());
}

void TestPrintJob::missingIniFile_data()
{
    QTest::addColumn<QString>("instead"); // what stands under the name info.ini
    QTest::newRow("no file") << "";
    QTest::newRow("a folder named info.ini") << "folder";
    QTest::newRow("a file over the size the settings reader reads") << "large file";
}

void TestPrintJob::missingIniFile()
{
    QFETCH(QString, instead);
    LabelJob job;
    setUpFullLabel(job);
    job.host.removeIniFile();
    if (instead == "folder")
        QVERIFY(QDir().mkdir(job.host.iniPath()));
    if (instead == "large file") {
        // Sparse: one byte over the cap costs no disk space.
        QFile large(job.host.iniPath());
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.write("[PRINTER]\r\nSTATUS_CHK=False\r\n") > 0);
        QVERIFY(large.resize(kvl::settings::MaxIniFileBytes + 1));
    }
    job.run();
    QCOMPARE(job.host.errCode, QString("12"));
    QCOMPARE(job.host.raised, QStringList{"12"});
    QCOMPARE(job.host.printerChecks, 0);
    QCOMPARE(job.host.reads, QStringList());
    QCOMPARE(job.surface.log(), QStringList());
    QCOMPARE(job.glassId, QString("G1;G2;"));
}

void TestPrintJob::printerConditionsEndBeforeDocument()
{
    LabelJob job;
    setUpFullLabel(job);
    job.host.printerConditions = "1,5";
    job.run();
    QCOMPARE(job.host.printerChecks, 1);
    // The list stays the error code; the job raises nothing itself.
    QCOMPARE(job.host.errCode, QString("1,5"));
    QCOMPARE(job.host.raised, QStringList());
    QCOMPARE(job.surface.log(), QStringList());
    QCOMPARE(job.host.reads, QStringList());
    QCOMPARE(job.glassId, QString("G1;G2;"));
}

void TestPrintJob::failingPrinterCheckStillPrints()
{
    LabelJob job;
    setUpFullLabel(job);
    job.host.checkPrinterFailure = "10";
    job.run();
    QCOMPARE(job.host.errCode, QString("10"));
    QCOMPARE(job.host.raised, QStringList{"10"});
    QCOMPARE(job.surface.endedDocuments().size(), 1);
    QVERIFY(!job.logLines("PrintText=B{SN0001}B").isEmpty());
}

void TestPrintJob::copies_data()
{
    QTest::addColumn<int>("prnQty");
    QTest::newRow("3") << 3;
    QTest::newRow("largest") << 32767;
    // Refused by every surface: the label fails as it would on paper.
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
}

void TestPrintJob::copies()
{
    QFETCH(int, prnQty);
    LabelJob job;
    job.prnQty = qint16(prnQty);
    job.run();
    if (prnQty < 1) {
        QCOMPARE(job.host.raised, QStringList{"100"});
        QCOMPARE(job.surface.log(), QStringList{"BeginDocument"});
        QVERIFY(job.surface.endedDocuments().isEmpty());
        return;
    }
    QCOMPARE(job.host.raised, QStringList());
    QCOMPARE(
        job.surface.log().mid(0, 3),
        (QStringList{"BeginDocument", QStringLiteral("Copies=%1").arg(prnQty), "PrintQuality=-3"}));
    QCOMPARE(job.surface.endedDocuments().size(), 1);
    QCOMPARE(job.surface.endedDocuments().at(0).copies, qint16(prnQty));
}

void TestPrintJob::failurePath_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("surfaceCall");
    QTest::addColumn<QString>("lastLine"); // the last call that took effect
    QTest::newRow("text item without FONTBOLD") << "Fixed_txt0"
                                                << "FONTBOLD" << QString() << ""
                                                << "DrawWidth=2";
    QTest::newRow("text item without XXXX") << "Chg_txt0"
                                            << "XXXX" << QString() << ""
                                            << "FontSize=10";
    QTest::newRow("missing picture") << "Fixed_Img0"
                                     << "Value"
                                     << "gone.png"
                                     << "" << QString("LoadImageFile=");
    QTest::newRow("barcode flag yes") << "Barcode_0"
                                      << "Print"
                                      << "yes"
                                      << ""
                                      << "PrintNumber=2";
    QTest::newRow("surface fails a line") << ""
                                          << ""
                                          << ""
                                          << "DrawLine=100,7150"
                                          << "DrawLine=100,150,5170,150,0";
    QTest::newRow("surface fails a text") << ""
                                          << ""
                                          << ""
                                          << "PrintText=G1"
                                          << "CurrentY=5000";
    QTest::newRow("surface fails the font") << ""
                                            << ""
                                            << ""
                                            << "FontBold"
                                            << "DrawWidth=2";
    QTest::newRow("surface fails the end") << ""
                                           << ""
                                           << ""
                                           << "EndDocument"
                                           << "PrintText=202";
}

void TestPrintJob::failurePath()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, surfaceCall);
    QFETCH(QString, lastLine);
    const auto march5 = [] { return QDateTime(QDate(2024, 3, 5), QTime(7, 5)); };

    // What a clean label draws, for comparison.
    LabelJob clean;
    clean.host.clock = march5;
    setUpFullLabel(clean);
    clean.run();
    QCOMPARE(clean.host.errCode, QString());

    LabelJob job;
    job.host.clock = march5;
    setUpFullLabel(job);
    const auto layout = job.host.layout;
    if (!section.isEmpty()) {
        if (value.isNull())
            job.host.layout[section].remove(key);
        else
            job.host.layout[section][key] = value;
    }
    if (!surfaceCall.isEmpty())
        job.surface.failOn(surfaceCall);
    job.run();

    QCOMPARE(job.host.errCode, QString("100"));
    QCOMPARE(job.host.raised, QStringList{"100"});
    QVERIFY(!job.surface.log().contains("EndDocument"));
    QVERIFY(job.surface.documentOpen());
    QVERIFY(job.surface.endedDocuments().isEmpty());
    // Settings and drawings up to the failing step stay applied.
    QVERIFY2(job.surface.log().last().startsWith(lastLine), qPrintable(job.surface.log().last()));

    // The next label begins on an empty page and is the clean label.
    job.host.layout = layout;
    job.host.errCode.clear();
    job.host.raised.clear();
    job.glassId = "G1;G2;";
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.surface.discardedDocuments(), 1);
    QCOMPARE(job.surface.endedDocuments().size(), 1);
    const auto& drawn = job.surface.endedDocuments().at(0).drawings;
    const auto& expected = clean.surface.endedDocuments().at(0).drawings;
    QCOMPARE(drawn.size(), expected.size());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        // Picture paths name each job's own folder.
        if (!drawn.at(i).call.startsWith("DrawPicture"))
            QCOMPARE(drawn.at(i).call, expected.at(i).call);
    }
}

void TestPrintJob::lastFieldIndex_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("index");
    QTest::newRow("empty") << 0 << -1;
    QTest::newRow("one") << 1 << 0;
    QTest::newRow("Master record") << 9 << 8;
    QTest::newRow("100") << 100 << 99;
    QTest::newRow("101") << 101 << 100;
    // Beyond the probed range: the changeable texts go up to 100, as the other numbered
    // groups do.
    QTest::newRow("102") << 102 << 100;
    QTest::newRow("40000") << 40000 << 100;
}

void TestPrintJob::lastFieldIndex()
{
    QFETCH(int, entries);
    QFETCH(int, index);
    QStringList fields;
    for (int i = 0; i < entries; ++i)
        fields.append(QString::number(i));
    QCOMPARE(kvl::label::LastFieldIndex(fields), qint16(index));
}

void TestPrintJob::layoutEditAppliesToNextLabel()
{
    // Nothing of the layout is kept between labels.
    LabelJob job;
    setUpFullLabel(job);
    job.run();
    QVERIFY(!job.logLines("PrintText=Fixed").isEmpty());
    job.host.layout["Fixed_txt0"]["Value"] = "Edited";
    job.surface.clearLog();
    job.glassId = "G1;G2;";
    job.run();
    QCOMPARE(job.logLines("PrintText=Fixed"), QStringList());
    QCOMPARE(job.logLines("PrintText=Edited"), QStringList{"PrintText=Edited"});
}

QTEST_MAIN(TestPrintJob)
#include "tst_printjob.moc"
