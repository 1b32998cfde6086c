#include "tests/label/LabelJobFixture.h"

#include <QtTest>

using namespace kvl::test;

namespace
{

// A job with the glass IDs, the total weight and the glass total switched on, and one item
// section for each of the 20 glass IDs.
void setUpModuleData(LabelJob& job)
{
    job.host.layout["GlassID_Print"]["Value"] = "True";
    job.host.layout["GlassTotalQty_Print"]["Value"] = "True";
    job.host.layout["TotalWeight"] = textKeys("3000", "6800");
    job.host.layout["TotalWeight"]["Print"] = "True";
    job.host.layout["GlassTotal_Qty"] = textKeys("4000", "6800");
    for (int n = 0; n < 25; ++n)
        job.host.layout[QString("GlassID_%1").arg(n)] = textKeys("300", QString::number(5000 + n));
}

QString ids(int from, int to)
{
    QString text;
    for (int n = from; n <= to; ++n)
        text += QString("G%1;").arg(n);
    return text;
}

} // namespace

class TestModuleData : public QObject
{
    Q_OBJECT
private slots:
    void glassIds_data();
    void glassIds();
    void glassIdItemPositions();
    void glassSwitchOffKeepsCounterZero();
    void glassTotalSwitchOff();
    void failingGlassItemKeepsUnprintedIds();
    void totalWeight_data();
    void totalWeight();
};

void TestModuleData::glassIds_data()
{
    QTest::addColumn<QString>("glassId");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("total"); // 0: the glass total is not printed

    QTest::newRow("last not closed") << "A;B;C" << QStringList{"A", "B"} << "C" << 2;
    QTest::newRow("all closed") << "A;B;C;" << QStringList{"A", "B", "C"} << "" << 3;
    QTest::newRow("blanks kept") << " A ;B;" << QStringList{" A ", "B"} << "" << 2;
    QTest::newRow("empty IDs count") << ";;X;" << QStringList{"", "", "X"} << "" << 3;
    QTest::newRow("only blanks") << "   " << QStringList{} << "   " << 0;
    QTest::newRow("no semicolon") << "ABC" << QStringList{} << "ABC" << 0;
    QTest::newRow("empty") << "" << QStringList{} << "" << 0;
    QTest::newRow("blank then semicolon") << " ;" << QStringList{" "} << "" << 1;
    QStringList twenty;
    for (int n = 1; n <= 20; ++n)
        twenty.append(QString("G%1").arg(n));
    QTest::newRow("25 IDs") << ids(1, 25) << twenty << ids(21, 25) << 20;
    QTest::newRow("20 IDs and rest") << ids(1, 20) + "tail" << twenty << "tail" << 20;
}

void TestModuleData::glassIds()
{
    QFETCH(QString, glassId);
    QFETCH(QStringList, printed);
    QFETCH(QString, left);
    QFETCH(int, total);
    LabelJob job;
    setUpModuleData(job);
    job.glassId = glassId;
    job.run();

    QCOMPARE(job.host.errCode, QString());
    QStringList expected;
    for (const QString& id : printed)
        expected.append("PrintText=" + id);
    QCOMPARE(job.logLines("PrintText"), expected);
    QCOMPARE(job.glassId, left);
    QCOMPARE(job.logLines("PrintNumber"),
             total ? QStringList{QString("PrintNumber=%1").arg(total)} : QStringList{});
    QCOMPARE(job.readsOf("GlassTotal_Qty").isEmpty(), total == 0);
    QVERIFY(job.readsOf(QString("GlassID_%1").arg(printed.size())).isEmpty());
}

void TestModuleData::glassIdItemPositions()
{
    // The n-th ID uses section GlassID_n.
    LabelJob job;
    setUpModuleData(job);
    job.glassId = "A;B;";
    job.run();
    QStringList expected = textItemLog("A", "300", "5000") + textItemLog("B", "300", "5001");
    expected += textItemLog("", "4000", "6800").mid(0, 9) + QStringList{"PrintNumber=2"};
    QCOMPARE(job.drawnLog(), expected);
}

void TestModuleData::glassSwitchOffKeepsCounterZero()
{
    LabelJob job;
    setUpModuleData(job);
    job.host.layout["GlassID_Print"]["Value"] = "False";
    job.glassId = "A;B;";
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.glassId, QString("A;B;"));
    QCOMPARE(job.drawnLog(), QStringList());
    // The glass total's switch is read although the counter stays 0.
    QCOMPARE(job.readsOf("GlassTotalQty_Print"), QStringList{"Value"});
    QVERIFY(job.readsOf("GlassTotal_Qty").isEmpty());
}

void TestModuleData::glassTotalSwitchOff()
{
    LabelJob job;
    setUpModuleData(job);
    job.host.layout["GlassTotalQty_Print"]["Value"] = "1";
    job.glassId = "A;B;";
    job.run();
    QCOMPARE(job.logLines("PrintText"), (QStringList{"PrintText=A", "PrintText=B"}));
    QVERIFY(job.logLines("PrintNumber").isEmpty());
}

void TestModuleData::failingGlassItemKeepsUnprintedIds()
{
    LabelJob job;
    setUpModuleData(job);
    job.host.layout["GlassID_1"].remove("FONTBOLD");
    job.glassId = "A;B;C;";
    job.run();
    QCOMPARE(job.host.raised, QStringList{"100"});
    QCOMPARE(job.logLines("PrintText"), QStringList{"PrintText=A"});
    QCOMPARE(job.glassId, QString("B;C;"));
}

void TestModuleData::totalWeight_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("blanks kept") << "TotalWeight"
                                 << "Print"
                                 << "True"
                                 << " 20.5 " << QStringList{"PrintText= 20.5 "};
    QTest::newRow("blank weight") << "TotalWeight"
                                  << "Print"
                                  << "True"
                                  << "   " << QStringList{};
    QTest::newRow("empty weight") << "TotalWeight"
                                  << "Print"
                                  << "True"
                                  << "" << QStringList{};
    QTest::newRow("print off") << "TotalWeight"
                               << "Print"
                               << "False"
                               << "20.5" << QStringList{};
    // The one group switched by Print: Value does not switch it.
    QTest::newRow("value is no switch") << "TotalWeight"
                                        << "Value"
                                        << "True"
                                        << "20.5" << QStringList{};
}

void TestModuleData::totalWeight()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, weight);
    QFETCH(QStringList, printed);
    LabelJob job;
    setUpModuleData(job);
    job.host.layout[section].remove("Print");
    job.host.layout[section][key] = value;
    job.totalWeight = weight;
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.logLines("PrintText"), printed);
    if (!printed.isEmpty()) {
        QCOMPARE(job.surface.drawings().at(0).area.topLeft(), QPointF(3000, 6800));
    }
    QCOMPARE(job.readsOf("TotalWeight").first(), QString("Print"));
}

QTEST_GUILESS_MAIN(TestModuleData)
#include "tst_moduledata.moc"
