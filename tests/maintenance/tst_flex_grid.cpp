// The list grid: its shape before and after binding, Clear, and the operator's input.
#include "tests/maintenance/ModelFixture.h"

#include "database/Recordset.h"
#include "maintenance/FlexGrid.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

using namespace kvl::maintenance;
using namespace kvl::test;
namespace db = kvl::database;

// Checks the grid's two ways of counting against each other: Row(), Col() and TextMatrix() include
// the header row and the fixed column, while model indexes count data cells from 0. Grid cell (2,
// 4) is therefore index(1, 3). The tests share no state; each makes its own grid, and its own
// folder where it needs data.
class TestFlexGrid : public QObject
{
    Q_OBJECT
private slots:
    void unbound();
    void bound();
    void boundToEmptyResult();
    void clearKeepsShape();
    void closedRecordsetLeavesGrid();
    void operatorInput();
    void disabledTakesNoInput();
    void doubleClick();
    void columnsFitContents_data();
    void columnsFitContents();

private:
    // A grid of the three models A1, B2, C3, shown.
    void showBound(FlexGrid& grid, ModelFolder& folder);
    // Takes grid coordinates and does not scroll, so the cell must be visible at the size the grid
    // has. The click goes to the viewport, which is the widget that receives an item view's mouse
    // events.
    static void clickCell(FlexGrid& grid, int row, int col)
    {
        const QRect cell = grid.visualRect(grid.model()->index(row - 1, col - 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    }
};

void TestFlexGrid::showBound(FlexGrid& grid, ModelFolder& folder)
{
    // The connection and the recordset end with this function, so the cells that tests read
    // afterwards must be held by the grid itself.
    db::Connection connection;
    db::Recordset recordset;
    db::openModelQuery(connection, recordset, folder.databaseFile(),
                       QStringLiteral("select * from master"));
    grid.setDataSource(&recordset);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
}

void TestFlexGrid::unbound()
{
    FlexGrid grid;
    // An unbound grid is not empty: one fixed and one data row, one fixed and one data column, all
    // blank, with the first data cell current.
    QCOMPARE(grid.Rows(), 2);
    QCOMPARE(grid.Cols(), 2);
    QCOMPARE(grid.Row(), 1);
    QCOMPARE(grid.Col(), 1);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            QCOMPARE(grid.TextMatrix(r, c), QString());
}

void TestFlexGrid::bound()
{
    ModelFolder folder({modelRow("A1"), modelRow("B2"), modelRow("C3")});
    FlexGrid grid;
    // The spy is attached before binding, so the zero count at the end shows that loading data
    // emits no RowColChange.
    QSignalSpy changes(&grid, &FlexGrid::RowColChange);
    showBound(grid, folder);
    // Three models plus the header row make 4, and nine fields plus the fixed column make 10.
    QCOMPARE(grid.Rows(), 4);
    QCOMPARE(grid.Cols(), 10);
    QCOMPARE(grid.TextMatrix(0, 1), QStringLiteral("Model"));
    QCOMPARE(grid.TextMatrix(0, 9), QStringLiteral("Weight"));
    QCOMPARE(grid.TextMatrix(2, 0), QString());
    QCOMPARE(grid.TextMatrix(2, 1), QStringLiteral("B2"));
    QCOMPARE(grid.TextMatrix(3, 9), QStringLiteral("C3 v8"));
    QCOMPARE(grid.TextMatrix(4, 1), QString()); // outside
    QCOMPARE(grid.Row(), 1);
    QCOMPARE(grid.Col(), 1);
    QCOMPARE(changes.count(), 0);
}

void TestFlexGrid::boundToEmptyResult()
{
    ModelFolder folder;
    FlexGrid grid;
    showBound(grid, folder);
    // With no records one blank data row remains below the header, while the field names are still
    // filled in from the result's columns.
    QCOMPARE(grid.Rows(), 2);
    QCOMPARE(grid.Cols(), 10);
    QCOMPARE(grid.TextMatrix(0, 2), QStringLiteral("MaxPower"));
    QCOMPARE(grid.TextMatrix(1, 1), QString());
    QCOMPARE(grid.Row(), 1);
}

void TestFlexGrid::clearKeepsShape()
{
    ModelFolder folder({modelRow("A1"), modelRow("B2")});
    FlexGrid grid;
    showBound(grid, folder);
    // Clear() blanks the texts, field names included, but keeps the counts: two models plus the
    // header stay 3 rows. Binding a null source afterwards is accepted and leaves the row count
    // alone.
    grid.Clear();
    QCOMPARE(grid.Rows(), 3);
    QCOMPARE(grid.Cols(), 10);
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            QCOMPARE(grid.TextMatrix(r, c), QString());
    grid.setDataSource(nullptr);
    QCOMPARE(grid.Rows(), 3);
}

void TestFlexGrid::closedRecordsetLeavesGrid()
{
    ModelFolder folder({modelRow("A1")});
    FlexGrid grid;
    showBound(grid, folder);
    db::Recordset closed;
    // The recordset was never opened. The grid has to refuse it before touching its own contents,
    // which is why the row bound earlier must still be there.
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, grid.setDataSource(&closed));
    QCOMPARE(grid.Rows(), 2);
    QCOMPARE(grid.TextMatrix(1, 1), QStringLiteral("A1"));
}

void TestFlexGrid::operatorInput()
{
    ModelFolder folder({modelRow("A1"), modelRow("B2"), modelRow("C3")});
    FlexGrid grid;
    showBound(grid, folder);
    QSignalSpy changes(&grid, &FlexGrid::RowColChange);
    // Row and column both change from 1, yet the one click may emit one signal, not two.
    clickCell(grid, 3, 4);
    QCOMPARE(grid.Row(), 3);
    QCOMPARE(grid.Col(), 4);
    QCOMPARE(changes.count(), 1);
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(grid.Row(), 2);
    QCOMPARE(changes.count(), 2);
    // Read-only: typing and double clicks open no editor.
    QTest::keyClicks(&grid, "xyz");
    QTest::keyClick(&grid, Qt::Key_F2);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                       grid.visualRect(grid.model()->index(1, 3)).center());
    // Had an editor opened, it would hold the focus, so the keys go to the focus widget to reach
    // it; otherwise they go to the grid.
    QTest::keyClicks(grid.focusWidget() ? grid.focusWidget() : &grid, "xyz");
    QCOMPARE(grid.TextMatrix(2, 4), QStringLiteral("B2 v3"));
    // Tab leaves the grid instead of moving between cells.
    const int col = grid.Col();
    QTest::keyClick(&grid, Qt::Key_Tab);
    QCOMPARE(grid.Col(), col);
}

void TestFlexGrid::disabledTakesNoInput()
{
    ModelFolder folder({modelRow("A1"), modelRow("B2"), modelRow("C3")});
    FlexGrid grid;
    showBound(grid, folder);
    QSignalSpy changes(&grid, &FlexGrid::RowColChange);
    QSignalSpy doubleClicks(&grid, &FlexGrid::DblClick);
    // Disabling the grid disables its viewport too, so the events sent to either must change
    // nothing; row 1 is still current from the binding.
    grid.setEnabled(false);
    clickCell(grid, 3, 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                       grid.visualRect(grid.model()->index(2, 0)).center());
    QCOMPARE(grid.Row(), 1);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(doubleClicks.count(), 0);
}

void TestFlexGrid::doubleClick()
{
    ModelFolder folder({modelRow("A1"), modelRow("B2")});
    FlexGrid grid;
    showBound(grid, folder);
    QSignalSpy doubleClicks(&grid, &FlexGrid::DblClick);
    const QPoint at = grid.visualRect(grid.model()->index(1, 0)).center();
    // The plain click makes row 2 current first; the pair of calls must still give a single
    // DblClick.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(doubleClicks.count(), 1);
    QCOMPARE(grid.Row(), 2);
}

void TestFlexGrid::columnsFitContents_data()
{
    QTest::addColumn<QString>("textLine");
    // Field names such as OpenCircuitVoltage are wider than the short texts.
    QTest::newRow("field names widest") << "T";
    QTest::newRow("text wider than its name") << "Mono PERC half-cell, IEC 61215 / IEC 61730";
    QTest::newRow("text wider than the grid") << QString(200, QLatin1Char('W'));
}

void TestFlexGrid::columnsFitContents()
{
    QFETCH(QString, textLine);
    QStringList row = modelRow("KM-450M-144H");
    // Index 7 is TxtLine: column 7 in the view's own count, column 8 for TextMatrix().
    row[7] = textLine;
    ModelFolder folder({row, modelRow("A1")});
    FlexGrid grid;
    // Sized and shown before binding, unlike in showBound(), so the viewport already has its real
    // width when the columns are fitted.
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    db::Connection connection;
    db::Recordset recordset;
    db::openModelQuery(connection, recordset, folder.databaseFile(),
                       QStringLiteral("select * from master"));
    grid.setDataSource(&recordset);
    const QHeaderView* header = grid.horizontalHeader();
    // sizeHintForColumn() is public in QAbstractItemView but protected in QTableView, so it is
    // called through the base class.
    const QAbstractItemView* cells = &grid;
    const int visible = grid.viewport()->width();
    for (int c = 0; c < grid.columnCount(); ++c) {
        const int needed = qMax(header->sectionSizeHint(c), cells->sizeHintForColumn(c));
        // A column is as wide as its name or its widest text, whichever is larger, but no wider
        // than the viewport. If the name needs 120 pixels, the text 300 and the viewport has 580,
        // the width is 300; a text needing 2000 gets 580.
        QCOMPARE(grid.columnWidth(c), qMin(needed, visible));
    }
    QVERIFY(grid.columnWidth(4) >= header->sectionSizeHint(4)); // OpenCircuitVoltage
    QVERIFY(grid.columnWidth(6) >= header->sectionSizeHint(6)); // MaxSystemVoltage
    // Of the three data rows just the one with 200 letters passes this test; it must fill the
    // viewport exactly.
    if (textLine.size() > 100)
        QCOMPARE(grid.columnWidth(7), visible);
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestFlexGrid)
#include "tst_flex_grid.moc"
