// The model list: loading, the row shown in the boxes, the refresh and the failures of the
// database file.
#include "tests/maintenance/ModelFixture.h"

#include "maintenance/Model_Manage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kvl::maintenance;
using namespace kvl::test;

namespace
{

// The names in table order. Entry i heads grid column i + 1, because grid column 0 carries no
// data, and the same list is what the chooser offers.
const QStringList Columns{"Model",
                          "MaxPower",
                          "VoltageAtPmax",
                          "CurrentAtPmax",
                          "OpenCircuitVoltage",
                          "OpenCircuitCurrent",
                          "MaxSystemVoltage",
                          "TxtLine",
                          "Weight"};

} // namespace

// Each test builds its own folder, owner and window, so the order of the tests does not matter. Qt
// Test runs the private slots as tests and pairs loadFailure_data() with loadFailure() by name.
// The window loads its list inside openWindow(), so whatever the load should meet has to be set up
// before that call.
class TestModelWindowList : public QObject
{
    Q_OBJECT
private slots:
    void loadsRows();
    void rowChangeShowsRow();
    void loadsEmptyTable();
    void loadFailure_data();
    void loadFailure();
    void loadFailureMessageBox();
    void reopenStartsAfresh();
    void refreshAfterSearch();
    void refreshOnEmptiedTable();
    void refreshQueuesLeftKey();
    void failedRefreshKeepsWindowUsable();
    void moreThanNineColumns();
};

void TestModelWindowList::loadsRows()
{
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QCOMPARE(gridRows(w), threeModels());
    QStringList header;
    // Starts at 1 because column 0 has no name; its cell in the first data row is checked to be
    // empty below.
    for (int c = 1; c < w.MSHFlexGrid1()->Cols(); ++c)
        header << w.MSHFlexGrid1()->TextMatrix(0, c);
    QCOMPARE(header, Columns);
    QCOMPARE(w.MSHFlexGrid1()->TextMatrix(1, 0), QString());
    QCOMPARE(boxTexts(w), modelRow("KM-1"));
    QCOMPARE(chooserItems(w), Columns);
    QCOMPARE(w.Combo1()->currentText(), QStringLiteral("Model"));
    QVERIFY(owner.errors.isEmpty());
    QVERIFY(w.FormErrNum().isEmpty());
}

void TestModelWindowList::rowChangeShowsRow()
{
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    // The click lands in column 5, yet all nine boxes change: they follow the row and not the
    // cell.
    clickRow(w, 3, 5);
    QCOMPARE(boxTexts(w), modelRow("KM-3"));
    QTest::keyClick(w.MSHFlexGrid1(), Qt::Key_Up);
    QCOMPARE(boxTexts(w), modelRow("KM-2"));
    // The row change leaves the boxes locked.
    QVERIFY(w.Text1(4)->isReadOnly());
}

// An empty table is not a failure: the owner hears nothing, but the grid shrinks to two rows and
// two columns with a blank header, and the chooser has no names to offer.
void TestModelWindowList::loadsEmptyTable()
{
    ModelFolder folder;
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QCOMPARE(w.MSHFlexGrid1()->Rows(), 2);
    QCOMPARE(w.MSHFlexGrid1()->Cols(), 2);
    QCOMPARE(w.MSHFlexGrid1()->TextMatrix(0, 1), QString());
    QCOMPARE(boxTexts(w), QStringList(9, QString()));
    QCOMPARE(chooserItems(w), QStringList());
    QCOMPARE(w.Combo1()->currentText(), QString());
    QVERIFY(owner.errors.isEmpty());
}

// Each kind is compared by its text in loadFailure(), which prepares the file accordingly. A new
// kind needs a branch there, or it would run on a good file.
void TestModelWindowList::loadFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("damaged file") << "damaged";
    QTest::newRow("no table Master") << "notable";
    QTest::newRow("locked by another writer") << "locked";
}

void TestModelWindowList::loadFailure()
{
    QFETCH(QString, kind);
    ModelFolder folder =
        kind == "missing" ? ModelFolder::withoutDatabase() : ModelFolder(threeModels());
    if (kind == "damaged")
        folder.write("Korvel_DB.mdb", QByteArray(4096, '\x5a'));
    if (kind == "notable")
        folder.exec("DROP TABLE Master");
    // Held through a pointer so that only one kind takes the lock and reset() can release it in
    // the middle of the test.
    std::unique_ptr<ExclusiveLock> lock;
    if (kind == "locked")
        lock = std::make_unique<ExclusiveLock>(folder.databaseFile());
    RecordingOwner owner(folder.path());
    // Set before the window opens, since it is the load in openWindow() that runs into the lock.
    owner.busyWait = shortBusyWait;
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QCOMPARE(owner.errors, QStringList{"15"});
    QCOMPARE(w.FormErrNum(), QStringLiteral("15"));
    QCOMPARE(w.MSHFlexGrid1()->Rows(), 2);
    QCOMPARE(boxTexts(w), QStringList(9, QString()));
    QCOMPARE(w.Combo1()->count(), 0);
    QCOMPARE(w.Combo1()->currentText(), QString());
    // The failed load must not create the file it did not find.
    if (kind == "missing")
        QVERIFY(!QFile::exists(folder.databaseFile()));

    // The window stays usable: once the file is fine again, the refresh lists it.
    lock.reset();
    // A locked file still has its rows, so releasing the lock is enough. The other kinds get a
    // good copy. QFile::copy() does not overwrite, hence the remove() first; for the missing file
    // it fails, which does not matter.
    if (kind != "locked") {
        QFile::remove(folder.databaseFile());
        ModelFolder good(threeModels());
        QVERIFY(QFile::copy(good.databaseFile(), folder.databaseFile()));
    }
    QTest::mouseClick(w.Command2(3), Qt::LeftButton);
    QCOMPARE(gridRows(w), threeModels());
    QCOMPARE(boxTexts(w), modelRow("KM-1"));
    // Still the single code of the load: the refresh that worked raised nothing more.
    QCOMPARE(owner.errors, QStringList{"15"});
}

// The owner answers the code with a modal box, which therefore appears while openWindow() is still
// running. The closer has to exist before the window opens, or the box would hold up the test.
void TestModelWindowList::loadFailureMessageBox()
{
    ModelFolder folder = ModelFolder::withoutDatabase();
    RecordingOwner owner(folder.path());
    owner.onError = [&](const QString& code) {
        if (code == "15")
            showCriticalMessage(message15(owner.folder));
    };
    MessageBoxCloser closer;
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QCOMPARE(closer.texts, QStringList{message15(folder.path())});
    QCOMPARE(owner.errors, QStringList{"15"});
    // After the box, the window is the operator's again.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.Command2(0), Qt::LeftButton);
    QVERIFY(w.Frame2()->isVisible());
    typeInto(w.Text1(0), "KM-NEW");
    QCOMPARE(w.Text1(0)->text(), QStringLiteral("KM-NEW"));
}

void TestModelWindowList::reopenStartsAfresh()
{
    ModelFolder folder = ModelFolder::withoutDatabase();
    RecordingOwner owner(folder.path());
    {
        // This window is gone before the next one is made. The owner stays, and its folder is
        // changed in between, so the second window must read the folder anew and start without the
        // first one's FormErrNum. The list of errors belongs to the owner and keeps the one old
        // code.
        Model_Manage w;
        QVERIFY(openWindow(w, owner));
        QCOMPARE(w.FormErrNum(), QStringLiteral("15"));
    }
    ModelFolder good(threeModels());
    owner.folder = good.path();
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QVERIFY(w.FormErrNum().isEmpty());
    QCOMPARE(gridRows(w).size(), 3);
    QCOMPARE(owner.errors, QStringList{"15"});
}

void TestModelWindowList::refreshAfterSearch()
{
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    typeInto(w.Text2(), "KM-2");
    QTest::mouseClick(w.Command4(), Qt::LeftButton);
    // A search with hits empties the chooser's text. The refresh has to bring back the rows, the
    // text and the first row in the boxes.
    QCOMPARE(w.Combo1()->currentText(), QString());
    QCOMPARE(gridRows(w).size(), 1);
    QTest::mouseClick(w.Command2(3), Qt::LeftButton);
    QCOMPARE(gridRows(w), threeModels());
    QCOMPARE(w.Combo1()->currentText(), QStringLiteral("Model"));
    QCOMPARE(chooserItems(w), Columns);
    QCOMPARE(boxTexts(w), modelRow("KM-1"));
}

// Unlike an empty table at opening, which gives two rows, a refresh that finds nothing keeps the
// grid's size: the header and three rows, 4 in all, with every text blank. The boxes go on showing
// KM-2, the row chosen before.
void TestModelWindowList::refreshOnEmptiedTable()
{
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    clickRow(w, 2);
    folder.exec("DELETE FROM Master");
    QTest::mouseClick(w.Command2(3), Qt::LeftButton);
    QCOMPARE(w.MSHFlexGrid1()->Rows(), 4);
    QCOMPARE(gridRows(w), QList<QStringList>(3, QStringList(9, QString())));
    QCOMPARE(w.MSHFlexGrid1()->TextMatrix(0, 1), QString());
    QCOMPARE(boxTexts(w), modelRow("KM-2"));
    QVERIFY(owner.errors.isEmpty());
}

// click() presses the button without taking the focus from the box, which is what lets the queued
// key arrive there.
void TestModelWindowList::refreshQueuesLeftKey()
{
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QLineEdit* box = w.Text1(7);
    box->setFocus();
    const int end = int(modelRow("KM-1").at(7).size());
    // Pressed from the keyboard's focus in a box: the key goes to the box, after the refresh.
    w.Command2(3)->click();
    // Right after the press the cursor has not moved, because the key is only queued. QTRY_COMPARE
    // runs the event loop, the key arrives and the cursor goes one place left; the text stays as
    // it was.
    QCOMPARE(box->cursorPosition(), end);
    QTRY_COMPARE(box->cursorPosition(), end - 1);
    QCOMPARE(box->text(), modelRow("KM-1").at(7));
}

void TestModelWindowList::failedRefreshKeepsWindowUsable()
{
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    owner.busyWait = shortBusyWait;
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    {
        ExclusiveLock lock(folder.databaseFile());
        QTest::mouseClick(w.Command2(3), Qt::LeftButton);
        QCOMPARE(owner.errors, QStringList{"15"});
        QCOMPARE(gridRows(w), threeModels());
        // The result set is closed now; the boxes still follow the highlighted row.
        clickRow(w, 3);
        QCOMPARE(boxTexts(w), modelRow("KM-3"));
        QCOMPARE(owner.errors, QStringList{"15"});
    }
    // Runs after the block has released the lock, as the delete needs to write to the file. The
    // next refresh then shows two rows, which proves that it read the file again.
    folder.exec("DELETE FROM Master WHERE Model = 'KM-2'");
    QTest::mouseClick(w.Command2(3), Qt::LeftButton);
    QCOMPARE(gridRows(w), (QList<QStringList>{modelRow("KM-1"), modelRow("KM-3")}));
    QCOMPARE(owner.errors, QStringList{"15"});
}

// A tenth column makes 11 in the grid, counting column 0. The chooser offers it as well, but the
// nine boxes show just the first nine values.
void TestModelWindowList::moreThanNineColumns()
{
    ModelFolder folder(threeModels());
    folder.exec("ALTER TABLE Master ADD COLUMN Remark TEXT");
    folder.exec("UPDATE Master SET Remark = 'extra'");
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QCOMPARE(w.MSHFlexGrid1()->Cols(), 11);
    QCOMPARE(w.MSHFlexGrid1()->TextMatrix(1, 10), QStringLiteral("extra"));
    QCOMPARE(boxTexts(w), modelRow("KM-1"));
    QCOMPARE(chooserItems(w), Columns + QStringList{"Remark"});
    // Column 10 has no box of its own; a click there must still bring up the row.
    clickRow(w, 2, 10);
    QCOMPARE(boxTexts(w), modelRow("KM-2"));
}

QTEST_MAIN(TestModelWindowList)
#include "tst_model_window_list.moc"
