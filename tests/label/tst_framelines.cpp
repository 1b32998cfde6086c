#include "tests/label/LabelJobFixture.h"

#include <QtTest>

using namespace kvl::test;

namespace
{

const QStringList kOutside{
    "DrawLine=100,150,5170,150,0",
    "DrawLine=100,7150,5170,7150,0",
    "DrawLine=100,150,100,7150,0",
    "DrawLine=5170,150,5170,7150,0",
};
const QStringList kMain{
    "DrawLine=250,2050,5020,2050,0",
    "DrawLine=250,4800,5020,4800,0",
    "DrawLine=250,2050,250,4800,0",
    "DrawLine=5020,2050,5020,4800,0",
};
const QStringList kRules{
    "DrawLine=400,2760,4000,2760,0", "DrawLine=400,3060,4000,3060,0",
    "DrawLine=400,3360,4000,3360,0", "DrawLine=400,3660,4000,3660,0",
    "DrawLine=400,3960,4000,3960,0", "DrawLine=400,4260,4000,4260,0",
};
const QStringList kWarning{
    "DrawLine=250,4950,5020,4950,0",
    "DrawLine=250,7100,5020,7100,0",
    "DrawLine=250,4950,250,7100,0",
    "DrawLine=5020,4950,5020,7100,0",
};
const QStringList kGlass{
    "DrawLine=200,4850,5070,4850,0",  "DrawLine=200,6070,5070,6070,0",
    "DrawLine=200,6600,5070,6600,0",  "DrawLine=200,7100,5070,7100,0",
    "DrawLine=200,4850,200,7100,0",   "DrawLine=5070,4850,5070,7100,0",
    "DrawLine=2600,6600,2600,7100,0",
};

const char* const kGroups[] = {"Outside_LinePrint", "Main_LinePrint", "FixedTxt_LinePrint",
                               "Warning_LinePrint", "GlassIDLine_Print"};

} // namespace

class TestFrameLines : public QObject
{
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
    void masterSwitchOff();
    void linesLieUnderEverythingElse();
};

void TestFrameLines::steps_data()
{
    QTest::addColumn<QString>("switches"); // one letter per group: 1 on, 0 off
    QTest::addColumn<QStringList>("expected");
    const auto w2 = QStringList{"DrawWidth=2"};
    const auto w5 = QStringList{"DrawWidth=5"};
    QTest::newRow("all on") << "11111"
                            << w2 + kOutside + kMain + kRules + w5 + kWarning + w2 + kGlass;
    QTest::newRow("all off") << "00000" << w2 + w5 + w2;
    QTest::newRow("outside") << "10000" << w2 + kOutside + w5 + w2;
    QTest::newRow("main") << "01000" << w2 + kMain + w5 + w2;
    QTest::newRow("rules") << "00100" << w2 + kRules + w5 + w2;
    QTest::newRow("warning only, width 5") << "00010" << w2 + w5 + kWarning + w2;
    QTest::newRow("glass box only, width 2") << "00001" << w2 + w5 + w2 + kGlass;
    QTest::newRow("outside and glass") << "10001" << w2 + kOutside + w5 + w2 + kGlass;
}

void TestFrameLines::steps()
{
    QFETCH(QString, switches);
    QFETCH(QStringList, expected);
    LabelJob job;
    job.host.layout["Fixed_Line"]["Value"] = "True";
    for (int g = 0; g < 5; ++g)
        job.host.layout[kGroups[g]]["Value"] = switches.at(g) == '1' ? "TRUE" : "1";
    job.run();

    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.drawnLog(), expected);
    QCOMPARE(job.surface.state().drawWidth, qint16(2));
    // Every group switch is read, in order, after the master switch.
    QStringList reads{"Fixed_Line/Value"};
    for (const char* group : kGroups)
        reads.append(QLatin1String(group) + QLatin1String("/Value"));
    QCOMPARE(job.host.reads.mid(0, 6), reads);
}

void TestFrameLines::masterSwitchOff()
{
    LabelJob job;
    job.host.layout["Fixed_Line"]["Value"] = "yes";
    for (const char* group : kGroups)
        job.host.layout[group]["Value"] = "True";
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.drawnLog(), QStringList());
    QVERIFY(job.readsOf("Outside_LinePrint").isEmpty());
    QVERIFY(job.readsOf("GlassIDLine_Print").isEmpty());
}

void TestFrameLines::linesLieUnderEverythingElse()
{
    // Frame lines are the first group: a fixed text switched on comes after them.
    LabelJob job;
    job.host.layout["Fixed_Line"]["Value"] = "True";
    job.host.layout["Outside_LinePrint"]["Value"] = "True";
    job.host.layout["FixdTxt_Print"]["Value"] = "True";
    job.host.layout["Fixed_txt0"] = textKeys();
    job.host.layout["Fixed_txt0"]["Value"] = "Top";
    job.host.layout["Fixed_txt0"]["Print"] = "True";
    job.run();
    const QStringList log = job.drawnLog();
    const qsizetype lastLine = log.lastIndexOf(QRegularExpression("DrawLine=.*"));
    QVERIFY(lastLine >= 0);
    QVERIFY(lastLine < log.indexOf("PrintText=Top"));
}

QTEST_GUILESS_MAIN(TestFrameLines)
#include "tst_framelines.moc"
