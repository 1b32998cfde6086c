// Search by column prefix, the model selection, and the window run modally.
#include "tests/maintenance/ModelFixture.h"
#include "tests/support/ExampleLine.h"

#include "maintenance/Model_Manage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace kvl::maintenance;
using namespace kvl::test;

namespace
{

// A row from modelRow() with its TxtLine, value 7, replaced, so that the rows differ in a second
// column that can be searched.
QStringList row(const QString& model, const QString& txtLine)
{
    QStringList r = modelRow(model);
    r[7] = txtLine;
    return r;
}

// The rows are near misses of one another. XKM-1 contains KM-1 but does not begin with it, km-2
// has KM-1 in its TxtLine only, and KM-1% holds a real percent sign. They are deliberately
// unsorted, and the tests count on this order: grid row 3, for instance, is KM-1.
QList<QStringList> models()
{
    return {row("KM-10", "mono"),   row("XKM-1", "mono KM"), row("KM-1", "poly"),
            row("O'Brien", "o'b"),  row("KX-1", "50% off"),  row("km-2", "KM-1 twin"),
            row("KM-1%", "percent")};
}

QStringList modelsOf(const QList<QStringList>& rows)
{
    QStringList names;
    for (const QStringList& r : rows)
        names << r.first();
    return names;
}

// Types the column instead of picking it from the list, so a test can also give a name the table
// does not have, or none. The click is the last step; the window reads both texts then.
void search(Model_Manage& w, const QString& column, const QString& text)
{
    typeInto(w.Combo1()->lineEdit(), column);
    typeInto(w.Text2(), text);
    QTest::mouseClick(w.Command4(), Qt::LeftButton);
}

} // namespace

// Every test works on a folder of its own, mostly filled from models(). A search with hits leaves
// the chooser's text empty, while one that finds nothing or fails leaves it as typed. Several
// tests rest on this difference when they press the button a second time.
class TestModelWindowSearch : public QObject
{
    Q_OBJECT
private slots:
    void prefix_data();
    void prefix();
    void unknownColumn();
    void emptyChooserOrText_data();
    void emptyChooserOrText();
    void secondSearchOnlyFocusesChooser();
    void enterInText2();
    void noMatchClearsGrid();
    void lockedFile();
    void searchDuringAdd();
    void selection_data();
    void selection();
    void closeBoxLeavesSelection();
    void runModally();
    void runModallyWithMessages();
    void ownerDestroyedWhileOpen();
    void screenshot();
};

// The found column lists models in the order of models(), since prefix() compares lists and not
// sets. An empty list stands for a search without hits.
void TestModelWindowSearch::prefix_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("model prefix") << "Model"
                                  << "KM-1" << QStringList{"KM-10", "KM-1", "KM-1%"};
    QTest::newRow("ignores case") << "Model"
                                  << "km-" << QStringList{"KM-10", "KM-1", "km-2", "KM-1%"};
    // The column name is accepted in another case and with blanks around it. Both "mono" and "mono
    // KM" begin with the text.
    QTest::newRow("column in lower case, blanks") << "  txtline "
                                                  << "mono" << QStringList{"KM-10", "XKM-1"};
    QTest::newRow("apostrophe as typed") << "Model"
                                         << "O'B" << QStringList{"O'Brien"};
    // The search is for a beginning, so "%-1" finds every model with "-1" anywhere in it: KM-10
    // and KX-1 are hits, km-2 and O'Brien are not.
    QTest::newRow("percent is a wildcard")
        << "Model"
        << "%-1" << QStringList{"KM-10", "XKM-1", "KM-1", "KX-1", "KM-1%"};
    // The underscore stands for exactly one character. K, one character and "-1" fits KX-1, but
    // XKM-1 fails at its first letter.
    QTest::newRow("underscore is a wildcard")
        << "Model"
        << "K_-1" << QStringList{"KM-10", "KM-1", "KX-1", "KM-1%"};
    QTest::newRow("statement text is just text") << "Model"
                                                 << "' or '1'='1" << QStringList{};
}

void TestModelWindowSearch::prefix()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    // The hits in table order: a file without the index on Model returns them as stored.
    ModelFolder folder = ModelFolder::withoutModelIndex(models());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    search(w, column, text);
    QVERIFY(owner.errors.isEmpty());
    // Without hits the grid keeps its number of rows and loses their texts, so the size is still
    // that of models().
    if (found.isEmpty()) {
        QCOMPARE(gridRows(w).size(), models().size());
        QCOMPARE(gridRows(w).first(), QStringList(9, QString()));
        return;
    }
    const QList<QStringList> rows = gridRows(w);
    QCOMPARE(modelsOf(rows), found);
    QCOMPARE(boxTexts(w), rows.first());
    // The chooser lists the columns again and its text stays empty.
    QCOMPARE(w.Combo1()->count(), 9);
    QCOMPARE(w.Combo1()->currentText(), QString());
    QCOMPARE(w.MSHFlexGrid1()->Row(), 1);
    // Row 0 is the header, so the number of hits is also the number of the last row. Clicking it
    // shows that the boxes follow the search result and not the earlier list.
    clickRow(w, rows.size());
    QCOMPARE(boxTexts(w), rows.last());
}

void TestModelWindowSearch::unknownColumn()
{
    ModelFolder folder(models());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    // Leaves the first row, so that boxes left alone can be told from boxes filled again by a
    // reload.
    clickRow(w, 2);
    const QStringList boxes = boxTexts(w);
    for (const QString& column : QStringList{"Price", "Model like ? or 1=1 --", "Model :"}) {
        // The same window takes all three names. Clearing the list makes each search raise its own
        // code.
        owner.errors.clear();
        search(w, column, "KM");
        QCOMPARE(owner.errors, QStringList{"15"});
        QCOMPARE(w.FormErrNum(), QStringLiteral("15"));
        QCOMPARE(gridRows(w), models());
        QCOMPARE(boxTexts(w), boxes);
        QCOMPARE(w.Combo1()->currentText(), column);
        QCOMPARE(w.Combo1()->count(), 9);
    }
}

// The focus column names the widget that must have the focus afterwards; empty means that the
// search runs. With both texts empty the focus goes to Text2, so the missing text counts before
// the missing column.
void TestModelWindowSearch::emptyChooserOrText_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    QTest::newRow("empty chooser") << ""
                                   << "KM"
                                   << "Combo1";
    QTest::newRow("empty text") << "Model"
                                << ""
                                << "Text2";
    QTest::newRow("both empty") << ""
                                << ""
                                << "Text2";
    // Blanks are text: the chooser " " names no column.
    QTest::newRow("blank text is searched") << "Model"
                                            << " "
                                            << "";
}

void TestModelWindowSearch::emptyChooserOrText()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, focus);
    ModelFolder folder(models());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    w.Command4()->setFocus();
    search(w, column, text);
    // The focus may be reported on the line edit inside the combo box, which has no name to
    // compare; its parent, the combo box, is taken instead.
    QWidget* f = QApplication::focusWidget();
    if (f && f->parentWidget() == w.Combo1())
        f = w.Combo1();
    if (!focus.isEmpty()) {
        QCOMPARE(f->objectName(), focus);
        QCOMPARE(gridRows(w), models());
    } else {
        QCOMPARE(gridRows(w).first(), QStringList(9, QString())); // searched, nothing found
    }
    QVERIFY(owner.errors.isEmpty());
}

void TestModelWindowSearch::secondSearchOnlyFocusesChooser()
{
    ModelFolder folder(models());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    search(w, "Model", "KM-1");
    const QList<QStringList> first = gridRows(w);
    clickRow(w, 2);
    // The first search emptied the chooser, while Text2 still holds its text. This press therefore
    // finds no column, and the rows and the chosen row 2 stay.
    QTest::mouseClick(w.Command4(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), w.Combo1());
    QCOMPARE(gridRows(w), first);
    QCOMPARE(w.MSHFlexGrid1()->Row(), 2);
}

void TestModelWindowSearch::enterInText2()
{
    ModelFolder folder(models());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    typeInto(w.Text2(), "XKM");
    // Return and the keypad's Enter are different keys to Qt; this test uses both, and both must
    // search.
    QTest::keyClick(w.Text2(), Qt::Key_Return);
    QCOMPARE(modelsOf(gridRows(w)), QStringList{"XKM-1"});
    QCOMPARE(boxTexts(w), row("XKM-1", "mono KM"));
    // Other keys only type.
    typeInto(w.Text2(), "KX");
    QCOMPARE(modelsOf(gridRows(w)), QStringList{"XKM-1"});
    // Enter again: the chooser is empty now, so only the focus moves.
    QTest::keyClick(w.Text2(), Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), w.Combo1());
    // Puts the column name back in the chooser, so the next Enter searches with the "KX" still in
    // Text2.
    w.Combo1()->setCurrentIndex(0);
    QCOMPARE(w.Combo1()->currentText(), QStringLiteral("Model"));
    QTest::keyClick(w.Text2(), Qt::Key_Enter);
    QCOMPARE(modelsOf(gridRows(w)), QStringList{"KX-1"});
}

// A search without hits is not an error. The grid keeps its 8 rows, the header and seven models,
// but blank; the boxes keep the row chosen before, and the chooser keeps "Model" so that another
// search can follow at once.
void TestModelWindowSearch::noMatchClearsGrid()
{
    ModelFolder folder(models());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    clickRow(w, 3);
    const QStringList boxes = boxTexts(w);
    search(w, "Model", "poly"); // only a TxtLine begins with it
    QCOMPARE(w.MSHFlexGrid1()->Rows(), int(models().size()) + 1);
    QCOMPARE(gridRows(w), QList<QStringList>(models().size(), QStringList(9, QString())));
    QCOMPARE(w.MSHFlexGrid1()->TextMatrix(0, 1), QString());
    QCOMPARE(boxTexts(w), boxes);
    QCOMPARE(w.Combo1()->currentText(), QStringLiteral("Model"));
    QCOMPARE(w.Combo1()->count(), 9);
    QVERIFY(owner.errors.isEmpty());
}

void TestModelWindowSearch::lockedFile()
{
    // The hits in table order, as in prefix().
    ModelFolder folder = ModelFolder::withoutModelIndex(models());
    RecordingOwner owner(folder.path());
    owner.busyWait = shortBusyWait;
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    {
        // The lock lasts for this one search. Since a failed search leaves the column and the text
        // in place, the second press below needs no typing and finds the four models that begin
        // with KM in either case.
        ExclusiveLock lock(folder.databaseFile());
        search(w, "Model", "KM");
    }
    QCOMPARE(owner.errors, QStringList{"15"});
    QCOMPARE(gridRows(w), models());
    QCOMPARE(boxTexts(w), models().first());
    QCOMPARE(w.Combo1()->currentText(), QStringLiteral("Model"));
    QTest::mouseClick(w.Command4(), Qt::LeftButton);
    QCOMPARE(modelsOf(gridRows(w)), (QStringList{"KM-10", "KM-1", "km-2", "KM-1%"}));
}

// A search is possible in the middle of an Add. It fills the boxes with its first hit, but the
// window stays in Add: the boxes are open for typing, and the grid and the Add button stay
// disabled.
void TestModelWindowSearch::searchDuringAdd()
{
    ModelFolder folder(models());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QTest::mouseClick(w.Command2(0), Qt::LeftButton);
    search(w, "Model", "O'");
    QCOMPARE(modelsOf(gridRows(w)), QStringList{"O'Brien"});
    QCOMPARE(boxTexts(w), row("O'Brien", "o'b"));
    QVERIFY(!w.Text1(0)->isReadOnly());
    QVERIFY(w.Frame2()->isVisible());
    QVERIFY(!w.MSHFlexGrid1()->isEnabled());
    QVERIFY(!w.Command2(0)->isEnabled());
}

// Row 3 of the grid is KM-1. The typed " new " is handed over with its blanks, and an empty table
// still gives one selection, of an empty text.
void TestModelWindowSearch::selection_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("selected");
    QTest::newRow("button") << "button"
                            << "KM-1";
    QTest::newRow("double click") << "double"
                                  << "KM-1";
    QTest::newRow("typed in add, not stored") << "add"
                                              << " new ";
    QTest::newRow("empty model box") << "empty"
                                     << "";
}

void TestModelWindowSearch::selection()
{
    QFETCH(QString, how);
    QFETCH(QString, selected);
    ModelFolder folder(how == "empty" ? QList<QStringList>{} : models());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    if (how == "double") {
        doubleClickRow(w, 3);
    } else {
        clickRow(w, 3);
        if (how == "add") {
            QTest::mouseClick(w.Command2(0), Qt::LeftButton);
            typeInto(w.Text1(0), " new ");
            // The grid is disabled in Add: a double click selects nothing.
            doubleClickRow(w, 2);
            QVERIFY(owner.selections.isEmpty());
        }
        QTest::mouseClick(w.Command3(), Qt::LeftButton);
    }
    QCOMPARE(owner.selections, QStringList{selected});
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // Selecting writes nothing: the model typed in Add reaches the owner, but the table has as
    // many rows as before.
    QCOMPARE(folder.rows().size(), how == "empty" ? 0 : models().size());
    QVERIFY(owner.errors.isEmpty());
}

void TestModelWindowSearch::closeBoxLeavesSelection()
{
    ModelFolder folder(models());
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QVERIFY(w.close());
    QVERIFY(owner.selections.isEmpty());
}

void TestModelWindowSearch::runModally()
{
    ModelFolder folder(models());
    RecordingOwner owner(folder.path());
    // Starts as true so that the check below passes only if the nested call really ran and
    // returned false.
    bool nestedShown = true;
    // showModal() returns only when the window has closed. The steps are queued beforehand and run
    // from the window's own event loop.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<Model_Manage*>(QApplication::activeModalWidget());
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Only one window per thread.
        nestedShown = Model_Manage::showModal(owner);
        search(*w, "Model", "KX");
        QTest::mouseClick(w->Command3(), Qt::LeftButton);
    });
    QVERIFY(Model_Manage::showModal(owner));
    QVERIFY(!nestedShown);
    QCOMPARE(owner.selections, QStringList{"KX-1"});
    // Each opening starts afresh.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<Model_Manage*>(QApplication::activeModalWidget());
        QVERIFY(w);
        QCOMPARE(w->Combo1()->currentText(), QStringLiteral("Model"));
        QCOMPARE(gridRows(*w), models());
        w->close();
    });
    // The result is true although no model was selected: it tells that the window was shown. What
    // was selected is known from the owner alone, and its list has not grown.
    QVERIFY(Model_Manage::showModal(owner));
    QCOMPARE(owner.selections, QStringList{"KX-1"});
}

void TestModelWindowSearch::runModallyWithMessages()
{
    ModelFolder folder(models());
    RecordingOwner owner(folder.path());
    owner.onError = [&](const QString& code) {
        if (code == "15")
            showCriticalMessage(message15(owner.folder));
        if (code == "17")
            showCriticalMessage(message17());
    };
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<Model_Manage*>(QApplication::activeModalWidget());
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        {
            // Lives for the two actions that bring up a box: a column that does not exist gives
            // 15, and adding the stored KM-1 gives 17. Its texts are copied before the block ends,
            // as they go with it.
            MessageBoxCloser closer;
            search(*w, "Colour", "x");
            QTest::mouseClick(w->Command2(0), Qt::LeftButton);
            typeInto(w->Text1(0), "KM-1");
            QTest::mouseClick(w->Command1(0), Qt::LeftButton);
            shown = closer.texts;
        }
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Add can be pressed again because the refused one has ended.
        QTest::mouseClick(w->Command2(0), Qt::LeftButton);
        typeInto(w->Text1(0), "KM-NEW");
        QTest::keyClick(w->Text1(0), Qt::Key_Return); // presses nothing
        QTest::mouseClick(w->Command1(0), Qt::LeftButton);
        // The seven models take rows 1 to 7 below the header, so the new one is in row 8.
        clickRow(*w, int(models().size()) + 1);
        QTest::mouseClick(w->Command3(), Qt::LeftButton);
    });
    QVERIFY(Model_Manage::showModal(owner));
    QCOMPARE(shown, (QStringList{message15(folder.path()), message17()}));
    QCOMPARE(owner.errors, (QStringList{"15", "17"}));
    QCOMPARE(owner.selections, QStringList{"KM-NEW"});
    QCOMPARE(folder.rows().last().first(), QStringLiteral("KM-NEW"));
}

namespace
{

// A control that is a QObject, as the product's is.
class ObjectOwner : public QObject, public RecordingOwner
{
public:
    using RecordingOwner::RecordingOwner;
};

} // namespace

void TestModelWindowSearch::ownerDestroyedWhileOpen()
{
    ModelFolder folder(models());
    // On the heap so that the queued step can delete it while showModal() is still running with a
    // reference to it. No step closes the window here; showModal() has to return by itself. The
    // pointer set to null proves afterwards that the step got that far.
    auto* owner = new ObjectOwner(folder.path());
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<Model_Manage*>(QApplication::activeModalWidget());
        QVERIFY(w);
        delete owner;
        owner = nullptr;
    });
    // The window closes with its control instead of using it.
    QVERIFY(Model_Manage::showModal(*owner));
    QVERIFY(!owner);
}

void TestModelWindowSearch::screenshot()
{
    // Runs only on request: the variable gives the path of the picture to write, and without it
    // the test is skipped.
    const QString target = qEnvironmentVariable("KVL_SCREENSHOT");
    if (target.isEmpty())
        QSKIP("KVL_SCREENSHOT names no file");
    TestFolder folder;
    makeExampleModelFile(folder);
    RecordingOwner owner(folder.path());
    Model_Manage w;
    // Outer size of the window at design size with a usual frame and title bar.
    w.resize(646, 594);
    QVERIFY(openWindow(w, owner));
    clickRow(w, 2);
    QVERIFY(w.grab().save(target, "PNG"));
}

QTEST_MAIN(TestModelWindowSearch)
#include "tst_model_window_search.moc"
