// The pure rules of the model window: the resize arithmetic, the statements and the column
// chooser.
#include "maintenance/MasterStatements.h"
#include "maintenance/ResizeRule.h"
#include "maintenance/Twips.h"

#include <QtTest>

using namespace kvl::maintenance;

// Covers functions that take values and return values, so no window, database or event loop is
// involved. Most rules are tables: Qt Test calls the _data slot first, then runs the slot of the
// same name once for each row.
class TestMaintenanceRules : public QObject
{
    Q_OBJECT
private slots:
    void resize_data();
    void resize();
    void tooSmall_data();
    void tooSmall();
    void twipsToPixels();
    void columnNamed_data();
    void columnNamed();
    void trim_data();
    void trim();
    void statements();
};

// The expected numbers follow from w and h in twips: frame 1 is w - 200 wide and h - 500 high, the
// grid w - 550, the text boxes w - 3450, and frame 3 starts at w - 4870. Frame 1 stays at (50,
// -50). For w = 9690 that gives 9490, 9140, 6240 and 4820.
void TestMaintenanceRules::resize_data()
{
    QTest::addColumn<float>("w");
    QTest::addColumn<float>("h");
    QTest::addColumn<float>("frame1Width");
    QTest::addColumn<float>("frame1Height");
    QTest::addColumn<float>("gridWidth");
    QTest::addColumn<float>("textWidth");
    QTest::addColumn<float>("frame3Left");
    QTest::addColumn<float>("frame1Left");
    QTest::addColumn<float>("frame1Top");
    // A design-size window with a typical frame: the layout of the control table.
    QTest::newRow("design, framed")
        << 9690.f << 8910.f << 9490.f << 8410.f << 9140.f << 6240.f << 4820.f << 50.f << -50.f;
    QTest::newRow("design, frameless")
        << 9570.f << 8400.f << 9370.f << 7900.f << 9020.f << 6120.f << 4700.f << 50.f << -50.f;
    // Extra width goes in full to the frame, the grid and the text boxes and moves frame 3 right
    // by the same 1000; the height does not change.
    QTest::newRow("1000 wider") << 10570.f << 8400.f << 10370.f << 7900.f << 10020.f << 7120.f
                                << 5700.f << 50.f << -50.f;
    QTest::newRow("1000 higher") << 9570.f << 9400.f << 9370.f << 8900.f << 9020.f << 6120.f
                                 << 4700.f << 50.f << -50.f;
    // Narrower than the search bar: it slides left past the frame's edge, nothing is negative.
    QTest::newRow("narrow") << 4000.f << 600.f << 3800.f << 100.f << 3450.f << 550.f << -870.f
                            << 50.f << -50.f;
    // The smallest size still accepted: 3450 - 3450 and 500 - 500 both give 0, and zero is allowed
    // where a negative size is not.
    QTest::newRow("zero text width")
        << 3450.f << 500.f << 3250.f << 0.f << 2900.f << 0.f << -1420.f << 50.f << -50.f;
}

void TestMaintenanceRules::resize()
{
    QFETCH(float, w);
    QFETCH(float, h);
    const std::optional<ResizedLayout> l = resizeLayout(w, h);
    // QVERIFY leaves the test when there is no layout, so the optional is not read while empty.
    QVERIFY(l.has_value());
    QFETCH(float, frame1Width);
    QCOMPARE(l->frame1Width, frame1Width);
    QFETCH(float, frame1Height);
    QFETCH(float, gridWidth);
    QFETCH(float, textWidth);
    QFETCH(float, frame3Left);
    QFETCH(float, frame1Left);
    QFETCH(float, frame1Top);
    QCOMPARE(l->frame1Height, frame1Height);
    QCOMPARE(l->gridWidth, gridWidth);
    // The shape has no column of its own in the table because it must be exactly as wide as the
    // grid.
    QCOMPARE(l->shapeWidth, gridWidth);
    QCOMPARE(l->textWidth, textWidth);
    QCOMPARE(l->frame3Left, frame3Left);
    QCOMPARE(l->frame1Left, frame1Left);
    QCOMPARE(l->frame1Top, frame1Top);
}

void TestMaintenanceRules::tooSmall_data()
{
    QTest::addColumn<float>("w");
    QTest::addColumn<float>("h");
    // Each of the first two rows breaks one limit and keeps the other: 3435 - 3450 gives boxes of
    // -15, and 495 - 500 in the next row gives a frame height of -5.
    QTest::newRow("boxes would be negative") << 3435.f << 8400.f;
    QTest::newRow("frame height would be negative") << 9570.f << 495.f;
    QTest::newRow("minimized") << 0.f << 0.f;
}

void TestMaintenanceRules::tooSmall()
{
    QFETCH(float, w);
    QFETCH(float, h);
    QVERIFY(!resizeLayout(w, h).has_value());
}

void TestMaintenanceRules::twipsToPixels()
{
    // One pixel is 15 twips and the result goes to the nearest pixel: 9570 / 15 is 638, -50 / 15
    // is about -3.3 and gives -3, 7 / 15 rounds down to 0 and 8 / 15 up to 1. A whole number of
    // pixels converts back exactly.
    QCOMPARE(toPixels(9570.f), 638);
    QCOMPARE(toPixels(-50.f), -3);
    QCOMPARE(toPixels(7.f), 0);
    QCOMPARE(toPixels(8.f), 1);
    QCOMPARE(toTwips(638), 9570.f);
}

// A match ignores letter case and outer blanks and returns the column's own spelling; anything
// else returns an empty string.
void TestMaintenanceRules::columnNamed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::newRow("exact") << "Model"
                           << "Model";
    QTest::newRow("lower case") << "maxpower"
                                << "MaxPower";
    QTest::newRow("upper case, blanks") << "  TXTLINE "
                                        << "TxtLine";
    QTest::newRow("last column") << "weight"
                                 << "Weight";
    QTest::newRow("not a column") << "Price"
                                  << "";
    // searchSql() writes the column name into the statement text, since SQL cannot bind a name as
    // a value. Text that merely starts with a column name must therefore not match.
    QTest::newRow("statement text") << "Model like '%' or 1=1 --"
                                    << "";
    QTest::newRow("quoted") << "\"Model\""
                            << "";
    // Blanks are dropped at the ends only, so this does not become MaxPower.
    QTest::newRow("inner blank") << "Max Power"
                                 << "";
    QTest::newRow("label text") << "Model :"
                                << "";
    QTest::newRow("blanks only") << "   "
                                 << "";
}

void TestMaintenanceRules::columnNamed()
{
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QCOMPARE(masterColumnNamed(typed), column);
}

void TestMaintenanceRules::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks") << "   "
                            << "";
    QTest::newRow("around") << "  KM 1  "
                            << "KM 1";
    QTest::newRow("inner kept") << "a  b"
                                << "a  b";
    // Only the space character counts as a blank here, unlike QString::trimmed(), which would
    // remove the tab as well.
    QTest::newRow("tab is no blank") << "\t"
                                     << "\t";
}

void TestMaintenanceRules::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(kvl::trimSpaces(text), trimmed);
}

void TestMaintenanceRules::statements()
{
    QCOMPARE(insertSql(), QStringLiteral("insert into Master (Model, MaxPower, VoltageAtPmax, "
                                         "CurrentAtPmax, OpenCircuitVoltage, OpenCircuitCurrent, "
                                         "MaxSystemVoltage, TxtLine, Weight) values (?, ?, ?, ?, "
                                         "?, ?, ?, ?, ?)"));
    // The model is bound last here but first in the insert, so a row in modelRow() order must be
    // bound as elements 1 to 8, then element 0.
    QCOMPARE(updateSql(),
             QStringLiteral("update Master set MaxPower = ?, VoltageAtPmax = ?, CurrentAtPmax = ?, "
                            "OpenCircuitVoltage = ?, OpenCircuitCurrent = ?, MaxSystemVoltage = "
                            "?, TxtLine = ?, Weight = ? where Model collate nocase = ?"));
    // The nocase collation makes "KM-1" and "km-1" the same model; SQLite folds just the ASCII
    // letters this way. Update and delete use the same condition, so they reach the row that this
    // test finds.
    QCOMPARE(duplicateTestSql(),
             QStringLiteral("select * from Master where Model collate nocase = ?"));
    QCOMPARE(deleteSql(), QStringLiteral("delete from Master where Model collate nocase = ?"));
    // The pattern is a bound value, so any % wildcard has to be part of that value, not of the
    // statement.
    QCOMPARE(searchSql(QStringLiteral("TxtLine")),
             QStringLiteral("select * from Master where TxtLine like ?"));
}

// No application object is created, so a test that needs widgets or an event loop cannot be added
// to this class as it stands.
QTEST_APPLESS_MAIN(TestMaintenanceRules)
#include "tst_maintenance_rules.moc"
