// Add, modify and delete: the states of the window and what reaches the database file.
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

// Clicks and types through a Model_Manage window and checks the window's state, the rows in the
// database file and the error codes its owner recorded. Each test builds a ModelFolder, a
// RecordingOwner on that folder and then the window, in that order, so the window is destroyed
// first. After openWindow, press() turns short step names into clicks on the mode bar (Command2)
// or the confirm bar (Command1). Add, Modify and Delete only put the window in a mode; OK carries
// the operation out and Cancel drops it. The enum values are the indexes of the Command2 buttons.
enum Button { Add = 0, Modify = 1, Delete = 2, Refresh = 3 };

// Performs one step of a test by name. The "model=" form types into the first box instead of
// clicking, and an unknown name aborts the run, so a misspelt step in a data row cannot pass as a
// step that does nothing.
void press(Model_Manage& w, const QString& step)
{
    // The names are compared exactly; only "model=" carries a value. Its prefix is six characters
    // long, so mid(6) turns "model=KM-9" into "KM-9" and keeps the three blanks of "model=   ".
    if (step == "add")
        QTest::mouseClick(w.Command2(Add), Qt::LeftButton);
    else if (step == "modify")
        QTest::mouseClick(w.Command2(Modify), Qt::LeftButton);
    else if (step == "delete")
        QTest::mouseClick(w.Command2(Delete), Qt::LeftButton);
    else if (step == "refresh")
        QTest::mouseClick(w.Command2(Refresh), Qt::LeftButton);
    else if (step == "ok")
        QTest::mouseClick(w.Command1(0), Qt::LeftButton);
    else if (step == "cancel")
        QTest::mouseClick(w.Command1(1), Qt::LeftButton);
    else if (step.startsWith("model="))
        typeInto(w.Text1(0), step.mid(6));
    else
        qFatal("unknown step %s", qPrintable(step));
}

// Writes one letter per text box in index order, so a single comparison covers all nine.
// "LUUUUUUUU" means that box 0 is read-only and boxes 1 to 8 can be edited.
QString lockPattern(const Model_Manage& w)
{
    QString p;
    for (int k = 0; k < 9; ++k)
        p += w.Text1(k)->isReadOnly() ? 'L' : 'U';
    return p;
}

// Returns -1 when all four mode buttons are enabled, the index when exactly one is disabled, and
// 99 when there are more. 99 is no button index, so a second disabled button fails the comparison
// instead of hiding behind the first.
int disabledModeButton(const Model_Manage& w)
{
    int disabled = -1;
    for (int i = 0; i < 4; ++i) {
        if (!w.Command2(i)->isEnabled()) {
            if (disabled >= 0)
                return 99; // more than one
            disabled = i;
        }
    }
    return disabled;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it supplies the rows for the slot of the same name without the suffix.
class TestModelWindowEdit : public QObject
{
    Q_OBJECT
private slots:
    void states_data();
    void states();
    void addStoresTexts_data();
    void addStoresTexts();
    void addDuplicate_data();
    void addDuplicate();
    void addDuplicateMessageBox();
    void addBlankModel();
    void modifyLeavesModel();
    void focusForTyping_data();
    void focusForTyping();
    void deletesRowChosenLast();
    void cancelAfterTyping();
    void lockedFileOnOk_data();
    void lockedFileOnOk();
    void rejectedStatement();
};

// Each row replays its steps on a freshly opened window and describes the state they must end in.
// The values of a row have to follow the order and the types of the columns.
void TestModelWindowEdit::states_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("locks");
    QTest::addColumn<QString>("boxes"); // "row": the first row, "empty", "any"
    QTest::addColumn<int>("disabled");  // mode button disabled, -1 none
    QTest::addColumn<bool>("confirmBar");
    QTest::addColumn<bool>("gridEnabled");
    const QString locked(9, 'L');
    // With no steps, the row pins the state that openWindow leaves behind.
    QTest::newRow("browse at opening") << QStringList{} << locked << "row" << -1 << false << true;
    QTest::newRow("add") << QStringList{"add"} << QString(9, 'U') << "empty" << 0 << true << false;
    QTest::newRow("modify") << QStringList{"modify"} << "LUUUUUUUU"
                            << "row" << 1 << true << false;
    // Delete keeps the boxes locked but leaves the grid enabled, because the row to delete can
    // still be changed before OK. Add and Modify disable the grid.
    QTest::newRow("delete") << QStringList{"delete"} << locked << "row" << 2 << true << true;
    QTest::newRow("refresh keeps browse")
        << QStringList{"refresh"} << locked << "row" << -1 << false << true;
    // Add empties the boxes and Cancel does not reload them, so they are still empty in browse.
    // After Modify and Cancel they show the first row, which was never replaced.
    QTest::newRow("add, cancel") << QStringList{"add", "cancel"} << locked << "empty" << -1 << false
                                 << true;
    QTest::newRow("modify, cancel")
        << QStringList{"modify", "cancel"} << locked << "row" << -1 << false << true;
    QTest::newRow("delete, cancel")
        << QStringList{"delete", "cancel"} << locked << "row" << -1 << false << true;
    // A model of blanks only does not end the Add mode. The boxes are "any" because the first one
    // still holds the blanks, which matches neither "row" nor "empty".
    QTest::newRow("add, blank model, ok stays add")
        << QStringList{"add", "model=   ", "ok"} << QString(9, 'U') << "any" << 0 << true << false;
    QTest::newRow("add, new model, ok")
        << QStringList{"add", "model=KM-9", "ok"} << locked << "row" << -1 << false << true;
    // Unlike a blank model, an existing one ends the Add mode: the window goes back to browse and
    // to the first row, and one error is expected.
    QTest::newRow("add, existing model, ok")
        << QStringList{"add", "model=KM-2", "ok"} << locked << "row" << -1 << false << true;
    QTest::newRow("modify, ok") << QStringList{"modify", "ok"} << locked << "row" << -1 << false
                                << true;
    // The first row, KM-1, is the one deleted here, so the boxes can no longer show it and their
    // content is left open.
    QTest::newRow("delete, ok") << QStringList{"delete", "ok"} << locked << "any" << -1 << false
                                << true;
    // Shows that a finished Add leaves the window ready for another mode, with the first row
    // loaded and the model box locked again.
    QTest::newRow("add, ok, modify")
        << QStringList{"add", "model=KM-9", "ok", "modify"} << "LUUUUUUUU"
        << "row" << 1 << true << false;
}

void TestModelWindowEdit::states()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, locks);
    QFETCH(QString, boxes);
    QFETCH(int, disabled);
    QFETCH(bool, confirmBar);
    QFETCH(bool, gridEnabled);
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    for (const QString& step : steps)
        press(w, step);
    QCOMPARE(lockPattern(w), locks);
    // For "any" neither branch applies and the texts go unchecked.
    if (boxes == "row")
        QCOMPARE(boxTexts(w), modelRow("KM-1"));
    else if (boxes == "empty")
        QCOMPARE(boxTexts(w), QStringList(9, QString()));
    QCOMPARE(disabledModeButton(w), disabled);
    QCOMPARE(w.Frame2()->isVisible(), confirmBar);
    // The two bars exclude each other: the mode bar must be visible exactly when the confirm bar
    // is not.
    QCOMPARE(w.Frame4()->isVisible(), !confirmBar);
    QCOMPARE(w.MSHFlexGrid1()->isEnabled(), gridEnabled);
    // The search and the selection stay available in every state.
    QVERIFY(w.Command3()->isEnabled() && w.Command3()->isVisible());
    QVERIFY(w.Command4()->isEnabled() && w.Combo1()->isEnabled() && w.Text2()->isEnabled());
    // KM-2 is already among the three models, so the row typing it expects code 17 once. In the
    // other rows a single recorded error is a failure.
    QCOMPARE(owner.errors, steps.contains("model=KM-2") ? QStringList{"17"} : QStringList{});
}

// Sets of nine texts that must come back from the file character for character.
void TestModelWindowEdit::addStoresTexts_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("inFirstRow"); // the row is the first of the unsorted list
    QTest::newRow("plain") << modelRow("KM-500") << false;
    // An apostrophe ends an SQL string literal, so this row fails if a text is put into a
    // statement without escaping or binding. The doubled one must also stay two characters.
    QTest::newRow("apostrophes") << QStringList{"KM-'5'", "5'0", "O'Brien", "'", "''",
                                                "a'b'c",  "x",   "y",       "z"}
                                 << false;
    // Wildcards, a statement separator, comment marks and a backslash must be plain text to the
    // database, and the Korean text must survive the encoding both ways.
    QTest::newRow("korean, quotes, percent")
        << QStringList{"단결정-100", "100%",  "_x_",       "\"q\"", "a;b",
                       "--",         "/* */", "양면 모듈", "\\"}
        << false;
    // Blanks around a value are stored as typed, in the model too. Only a model made up entirely
    // of blanks is turned down, see addBlankModel.
    QTest::newRow("blanks around the model")
        << QStringList{"  KM 7  ", " 1", "2 ", "", "", "", "", "", ""} << false;
    QTest::newRow("empty values") << QStringList{"KM-E", "", "", "", "", "", "", "", ""} << false;
    // The limit is tested in bytes as well as characters: 10240 times this syllable takes 30720
    // bytes in UTF-8, three for each.
    QTest::newRow("10 kB") << QStringList{"KM-LONG",
                                          QString(10240, QChar(u'가')),
                                          QString(10000, 'x'),
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          ""}
                           << false;
    // A QLineEdit accepts 32767 characters by default and cuts the rest. With that limit the 40000
    // typed here would lose 7233, so the row depends on the boxes having a higher one.
    QTest::newRow("beyond 32767 characters")
        << QStringList{"KM-HUGE", "", "", "", "", "", "", QString(40000, 'y'), ""} << false;
}

void TestModelWindowEdit::addStoresTexts()
{
    QFETCH(QStringList, typed);
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    press(w, "add");
    for (int k = 0; k < 9; ++k)
        typeInto(w.Text1(k), typed.at(k));
    // Compared before OK, so that a text cut by the box is told apart from one damaged on its way
    // to the file.
    for (int k = 0; k < 9; ++k)
        QCOMPARE(w.Text1(k)->text(), typed.at(k));
    press(w, "ok");
    QVERIFY(owner.errors.isEmpty());
    // The new row comes after the three old ones, which must be unchanged.
    QCOMPARE(folder.rows(), threeModels() + QList<QStringList>{typed});
    // Back in browse, the list is the table unsorted and the boxes show its first row.
    QCOMPARE(gridRows(w), threeModels() + QList<QStringList>{typed});
    QCOMPARE(boxTexts(w), modelRow("KM-1"));
}

void TestModelWindowEdit::addDuplicate_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("same spelling") << "KM-2";
    // The models differ only in letter case and still count as duplicates.
    QTest::newRow("other letter case") << "km-2";
}

void TestModelWindowEdit::addDuplicate()
{
    QFETCH(QString, model);
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    press(w, "add");
    typeInto(w.Text1(0), model);
    // A value no stored row has: it would show up in the file if the existing KM-2 were
    // overwritten instead of the new row being refused.
    typeInto(w.Text1(1), "999");
    press(w, "ok");
    QCOMPARE(owner.errors, QStringList{"17"});
    QCOMPARE(folder.rows(), threeModels());
    QCOMPARE(boxTexts(w), modelRow("KM-1"));
    QVERIFY(!w.Frame2()->isVisible());
}

void TestModelWindowEdit::addDuplicateMessageBox()
{
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    // The owner answers code 17 with a message box here, where the other tests only record the
    // code.
    owner.onError = [](const QString& code) {
        if (code == "17")
            showCriticalMessage(message17());
    };
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    press(w, "add");
    typeInto(w.Text1(0), "KM-3");
    {
        // Has to exist before the click, because the message opens while the click on OK is still
        // being handled and nobody is there to dismiss it.
        MessageBoxCloser closer;
        press(w, "ok");
        QCOMPARE(closer.texts, QStringList{message17()});
    }
    // The message box took the activation. The window must be active again before the test goes on
    // with focus and typing.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The operator goes on: a new model this time.
    press(w, "add");
    typeInto(w.Text1(0), "KM-4");
    press(w, "ok");
    // Three rows plus KM-4; the refused KM-3 added none. The error list still holds only the first
    // report.
    QCOMPARE(folder.rows().size(), 4);
    QCOMPARE(owner.errors, QStringList{"17"});
}

void TestModelWindowEdit::addBlankModel()
{
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    press(w, "add");
    typeInto(w.Text1(0), "   ");
    typeInto(w.Text1(4), "kept");
    press(w, "ok");
    // A blank model is turned down without an error code: the focus returns to the model box, the
    // other texts stay and nothing is written.
    QCOMPARE(QApplication::focusWidget(), w.Text1(0));
    QCOMPARE(w.Text1(4)->text(), QStringLiteral("kept"));
    QCOMPARE(folder.rows(), threeModels());
    QVERIFY(owner.errors.isEmpty());
    // Still in Add: a model now makes it through.
    typeInto(w.Text1(0), "KM-8");
    press(w, "ok");
    QCOMPARE(folder.rows().last().first(), QStringLiteral("KM-8"));
    QCOMPARE(folder.rows().last().at(4), QStringLiteral("kept"));
}

// Pins two rules of Modify: the model itself cannot be changed, and the update reaches each row
// whose model matches regardless of letter case.
void TestModelWindowEdit::modifyLeavesModel()
{
    // KM-2 and km-2 could not both be added through the window, so this folder is built without
    // the model index to hold them side by side.
    ModelFolder folder = ModelFolder::withoutModelIndex(
        {modelRow("KM-1"), modelRow("KM-2"), modelRow("KM-3"), modelRow("km-2")});
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    // Rows are counted from 1, so this picks KM-2.
    clickRow(w, 2);
    press(w, "modify");
    // The model box cannot be edited; the others can.
    w.Text1(0)->setFocus();
    QTest::keyClicks(w.Text1(0), "X");
    QCOMPARE(w.Text1(0)->text(), QStringLiteral("KM-2"));
    QStringList changed{"KM-2"};
    // Box k gets "new'k", for example "new'3" in box 3, so a value written to the wrong column is
    // noticed. The apostrophe tests the escaping in the update too.
    for (int k = 1; k < 9; ++k) {
        changed << QStringLiteral("new'%1").arg(k);
        typeInto(w.Text1(k), changed.last());
    }
    // The grid is disabled: the row cannot change now.
    clickRow(w, 3);
    QCOMPARE(w.Text1(0)->text(), QStringLiteral("KM-2"));
    press(w, "ok");
    QVERIFY(owner.errors.isEmpty());
    // The row km-2 receives the same eight values but keeps its own spelling, which shows that the
    // update does not write the model column.
    QStringList lowerChanged = changed;
    lowerChanged[0] = "km-2";
    QCOMPARE(folder.rows(),
             (QList<QStringList>{modelRow("KM-1"), changed, modelRow("KM-3"), lowerChanged}));
    QCOMPARE(boxTexts(w), modelRow("KM-1"));
}

void TestModelWindowEdit::focusForTyping_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typedInto"); // the box's text afterwards
    QTest::newRow("add") << "add" << 0 << "KM-NEW";
    // Box 1 already holds "KM-1 v1", and the typed text is expected behind it. The cursor must
    // therefore stand at the end with nothing selected, or the old value would be lost.
    QTest::newRow("modify") << "modify" << 1 << "KM-1 v1KM-NEW";
}

void TestModelWindowEdit::focusForTyping()
{
    QFETCH(QString, mode);
    QFETCH(int, box);
    QFETCH(QString, typedInto);
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    press(w, mode);
    // What the operator types next goes into the first box open for it, not into the chooser.
    QCOMPARE(QApplication::focusWidget(), w.Text1(box));
    QTest::keyClicks(QApplication::focusWidget(), "KM-NEW");
    QCOMPARE(w.Text1(box)->text(), typedInto);
    // The chooser is editable, so keys sent to it by mistake would have changed this text.
    QCOMPARE(w.Combo1()->currentText(), QStringLiteral("Model"));
}

// OK deletes the row selected at that moment, not the one that was selected when Delete was
// pressed.
void TestModelWindowEdit::deletesRowChosenLast()
{
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    // Lives through the whole test, so that a message box at any step would be collected in its
    // texts.
    MessageBoxCloser closer;
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    clickRow(w, 1);
    press(w, "delete");
    // Both clicks come after Delete was pressed on KM-1. Only the last one counts, so KM-3 goes
    // and KM-2 stays.
    clickRow(w, 2);
    clickRow(w, 3);
    QCOMPARE(boxTexts(w), modelRow("KM-3"));
    press(w, "ok");
    QCOMPARE(folder.rows(), (QList<QStringList>{modelRow("KM-1"), modelRow("KM-2")}));
    QCOMPARE(gridRows(w), (QList<QStringList>{modelRow("KM-1"), modelRow("KM-2")}));
    // No question was asked.
    QVERIFY(closer.texts.isEmpty());
    QVERIFY(owner.errors.isEmpty());

    // Deleting the last rows empties the list.
    press(w, "delete");
    press(w, "ok");
    // No row is clicked between the rounds: after an OK the window has a row selected by itself,
    // and two rounds remove the two that are left.
    press(w, "delete");
    press(w, "ok");
    QVERIFY(folder.rows().isEmpty());
    // With an empty table the grid still has one row, with nine empty texts.
    QCOMPARE(gridRows(w).first(), QStringList(9, QString()));
}

void TestModelWindowEdit::cancelAfterTyping()
{
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    press(w, "add");
    typeInto(w.Text1(0), "KM-TYPED");
    typeInto(w.Text1(8), "21.5");
    press(w, "cancel");
    QCOMPARE(folder.rows(), threeModels());
    // Cancel locks the boxes but leaves the typed texts in them, though none were saved. They go
    // only when a row is clicked, as below.
    QCOMPARE(w.Text1(0)->text(), QStringLiteral("KM-TYPED"));
    QCOMPARE(w.Text1(8)->text(), QStringLiteral("21.5"));
    QCOMPARE(lockPattern(w), QString(9, 'L'));
    clickRow(w, 2);
    QCOMPARE(boxTexts(w), modelRow("KM-2"));
}

void TestModelWindowEdit::lockedFileOnOk_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("add") << "add";
    QTest::newRow("modify") << "modify";
    QTest::newRow("delete") << "delete";
}

void TestModelWindowEdit::lockedFileOnOk()
{
    QFETCH(QString, mode);
    ModelFolder folder(threeModels());
    RecordingOwner owner(folder.path());
    // Keeps the wait for the locked file short, since the first OK below has to run into it and
    // give up.
    owner.busyWait = shortBusyWait;
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    // Selects KM-2, which is index 1 in the expected rows further down. Add ignores the selection
    // and starts with empty boxes.
    clickRow(w, 2);
    press(w, mode);
    if (mode == "add")
        typeInto(w.Text1(0), "KM-NEW");
    if (mode != "delete")
        typeInto(w.Text1(3), "changed");
    // Taken just before OK, to prove that the failed attempt changes neither texts nor locks.
    const QStringList shown = boxTexts(w);
    const QString locks = lockPattern(w);
    {
        // Held only to the end of this block. The rows are read and the second OK is pressed after
        // it is released.
        ExclusiveLock lock(folder.databaseFile());
        press(w, "ok");
    }
    // Told once; nothing written; the window keeps the pending operation and its values.
    QCOMPARE(owner.errors, QStringList{"15"});
    QCOMPARE(folder.rows(), threeModels());
    QCOMPARE(boxTexts(w), shown);
    QCOMPARE(lockPattern(w), locks);
    QVERIFY(w.Frame2()->isVisible());
    // Once the other writer is done, the same OK goes through.
    press(w, "ok");
    // Still one entry: the second OK succeeded and reported nothing new.
    QCOMPARE(owner.errors, QStringList{"15"});
    QVERIFY(!w.Frame2()->isVisible());
    QList<QStringList> expected = threeModels();
    if (mode == "add") {
        // Boxes left untouched in Add are stored as empty texts.
        QStringList added(9, QString());
        added[0] = "KM-NEW";
        added[3] = "changed";
        expected << added;
    } else if (mode == "modify") {
        expected[1][3] = "changed";
    } else {
        expected.removeAt(1);
    }
    QCOMPARE(folder.rows(), expected);
}

void TestModelWindowEdit::rejectedStatement()
{
    ModelFolder folder(threeModels());
    // The trigger refuses only an insert with the weight "bad", which the last box supplies. ABORT
    // undoes the statement, so no row remains.
    folder.exec("CREATE TRIGGER refuse BEFORE INSERT ON Master WHEN NEW.Weight = 'bad' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    press(w, "add");
    typeInto(w.Text1(0), "KM-BAD");
    typeInto(w.Text1(8), "bad");
    press(w, "ok");
    // The database refused the row: told once, nothing half-written, back to browse.
    QCOMPARE(owner.errors, QStringList{"15"});
    QCOMPARE(folder.rows(), threeModels());
    QVERIFY(!w.Frame2()->isVisible());
    QCOMPARE(boxTexts(w), modelRow("KM-1"));
}

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is defined in this .cpp and not in a header.
QTEST_MAIN(TestModelWindowEdit)
#include "tst_model_window_edit.moc"
