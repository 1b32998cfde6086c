// The model window's controls, their order, and the resize rule.
#include "tests/maintenance/ModelFixture.h"

#include "maintenance/Model_Manage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace kvl::maintenance;
using namespace kvl::test;

namespace
{

// Compares the model window's widget tree with a table of positions, captions and fonts, then
// checks stacking, tab order, keys and the resize rule. Geometry is written in twips, and twips()
// converts at 15 to the pixel, so 629 pixels read as 9435; child positions are relative to the
// parent widget. The design table holds only before the window is shown, because the first display
// already runs the resize rule. Tests that show the window read one shared folder and never press
// OK, so its two rows stay as they are.
QRect twips(const QWidget* w)
{
    const QRect g = w->geometry();
    return QRect(g.x() * 15, g.y() * 15, g.width() * 15, g.height() * 15);
}

// Named controls of the window in the order given.
QList<QWidget*> named(const QWidget* window, const QStringList& names)
{
    // The result keeps the order of the names, so callers can address the controls by index. The
    // search goes through all levels, and a missing name aborts the run instead of leaving a null
    // pointer in the list.
    QList<QWidget*> widgets;
    for (const QString& name : names) {
        auto* w = window->findChild<QWidget*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        widgets << w;
    }
    return widgets;
}

} // namespace

class TestModelWindowLayout : public QObject
{
    Q_OBJECT
private slots:
    void controls_data();
    void controls();
    void window();
    void initialStates();
    void stacking();
    void tabOrder_data();
    void tabOrder();
    void noDefaultButton();
    void resizeAtDesignSize();
    void widen();
    void heighten();
    void tooSmallKeepsControls();

private:
    // Qt Test runs all the slots on one object, so this folder is shared by them and outlives
    // every window they open. A test that writes to it would change what the later ones see.
    ModelFolder m_folder{{modelRow("KM-1"), modelRow("KM-2")}};
};

// One row for each control. An empty container means the window itself, and an empty face skips
// the font check. The positions are multiples of 15, so they convert to whole pixels and can be
// compared exactly.
void TestModelWindowLayout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("geometry"); // twips
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("face");
    QTest::addColumn<double>("points");
    const QString g = QStringLiteral("굴림");
    QTest::newRow("Frame1") << "Frame1"
                            << "" << QRect(60, 90, 9435, 8235) << ""
                            << "" << 0.0;
    const char* captions[] = {"Model :",
                              "Max Power (PMAX) :",
                              "Voltage at Pmax (Vmp) :",
                              "Current at Pmax (Imp) :",
                              "Open Circuit Voltage (Voc) :",
                              "Short Circuit Current (Isc) :",
                              "Max system Voltage :",
                              "Text Line :",
                              "Weight :"};
    for (int k = 0; k < 9; ++k) {
        const QString label = QStringLiteral("Label1_%1").arg(k);
        const QString box = QStringLiteral("Text1_%1").arg(k);
        QTest::newRow(qPrintable(label))
            << label << "Frame1" << QRect(210, 300 + 300 * k, 2655, 285)
            << QString::fromLatin1(captions[k]) << "Arial" << 9.75;
        QTest::newRow(qPrintable(box))
            << box << "Frame1" << QRect(2970, 300 + 300 * k, 6225, 285) << "" << g << 9.0;
    }
    QTest::newRow("grid") << "MSHFlexGrid1"
                          << "Frame1" << QRect(150, 3090, 9135, 4035) << "" << g << 9.0;
    QTest::newRow("Command3") << "Command3"
                              << "Frame1" << QRect(3030, 7740, 3555, 405) << "모 델 선 택" << g
                              << 9.75;
    QTest::newRow("Frame2") << "Frame2"
                            << "Frame1" << QRect(150, 7050, 4635, 525) << ""
                            << "" << 0.0;
    QTest::newRow("OK") << "Command1_0"
                        << "Frame2" << QRect(750, 150, 1125, 315) << "확 인" << g << 9.75;
    QTest::newRow("Cancel") << "Command1_1"
                            << "Frame2" << QRect(2760, 150, 1125, 315) << "취 소" << g << 9.75;
    // Has the same rectangle as Frame2, so the two bars take turns in one place.
    QTest::newRow("Frame4") << "Frame4"
                            << "Frame1" << QRect(150, 7050, 4635, 525) << ""
                            << "" << 0.0;
    // The index does not give the place on screen: from left to right the buttons are Add, Modify,
    // Refresh and Delete, that is 0, 1, 3, 2.
    QTest::newRow("Delete") << "Command2_2"
                            << "Frame4" << QRect(3540, 150, 945, 315) << "삭 제" << g << 9.0;
    QTest::newRow("Modify") << "Command2_1"
                            << "Frame4" << QRect(1260, 150, 945, 315) << "수 정" << g << 9.0;
    QTest::newRow("Add") << "Command2_0"
                         << "Frame4" << QRect(150, 150, 945, 315) << "추 가" << g << 9.0;
    QTest::newRow("Refresh") << "Command2_3"
                             << "Frame4" << QRect(2400, 150, 945, 315) << "새로고침" << g << 9.0;
    // Ends at 4800 + 4485 = 9285, the same right edge as the grid at 150 + 9135. The resize rule
    // has to keep the two together.
    QTest::newRow("Frame3") << "Frame3"
                            << "Frame1" << QRect(4800, 7050, 4485, 525) << ""
                            << "" << 0.0;
    QTest::newRow("Combo1") << "Combo1"
                            << "Frame3" << QRect(60, 150, 1575, 300) << "" << g << 9.0;
    QTest::newRow("Text2") << "Text2"
                           << "Frame3" << QRect(1680, 150, 2115, 285) << "" << g << 9.0;
    QTest::newRow("Command4") << "Command4"
                              << "Frame3" << QRect(3780, 150, 645, 315) << "검 색" << g << 9.0;
    QTest::newRow("Shape1") << "Shape1"
                            << "Frame1" << QRect(150, 240, 9135, 2805) << ""
                            << "" << 0.0;
}

void TestModelWindowLayout::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, face);
    QFETCH(double, points);
    // Not shown yet: the design layout, before the first resize.
    Model_Manage w;
    auto* control = w.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), container.isEmpty() ? QString() : container);
    // An empty expected name would match any parent without a name, so the pointer is compared as
    // well.
    if (container.isEmpty())
        QCOMPARE(control->parentWidget(), &w);
    QCOMPARE(twips(control), geometry);
    // Captions are compared for labels and buttons only; in the other rows that column has no
    // effect.
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), caption);
    else if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    if (!face.isEmpty()) {
        // QFont returns the family that was asked for, not the one the system picked, so this
        // passes on a machine without the font too.
        QCOMPARE(control->font().family(), face);
        QCOMPARE(control->font().pointSizeF(), points);
        QCOMPARE(control->font().weight(), QFont::Bold);
        // Pins the numeric value of Bold, so the test fails on a Qt that uses another weight
        // scale.
        QCOMPARE(int(QFont::Bold), 700);
    }
}

void TestModelWindowLayout::window()
{
    Model_Manage w;
    QCOMPARE(w.windowTitle(), QStringLiteral("모델관리"));
    // Only the size is compared, 638 by 560 pixels without the window frame. The position is up to
    // the window system.
    QCOMPARE(twips(&w).size(), QSize(9570, 8400));
    // The indexed arrays and the names agree.
    for (int k = 0; k < 9; ++k) {
        QCOMPARE(w.Text1(k)->objectName(), QStringLiteral("Text1_%1").arg(k));
        QCOMPARE(w.Label1(k)->objectName(), QStringLiteral("Label1_%1").arg(k));
    }
    for (int i = 0; i < 4; ++i)
        QCOMPARE(w.Command2(i)->objectName(), QStringLiteral("Command2_%1").arg(i));
    QCOMPARE(w.Command1(1)->objectName(), QStringLiteral("Command1_1"));
}

void TestModelWindowLayout::initialStates()
{
    RecordingOwner owner(m_folder.path());
    Model_Manage w;
    w.SetControl(owner);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int k = 0; k < 9; ++k)
        QVERIFY(w.Text1(k)->isReadOnly());
    QVERIFY(!w.Frame2()->isVisible());
    QVERIFY(w.Frame4()->isVisible());
    QVERIFY(w.MSHFlexGrid1()->isEnabled());
    for (int i = 0; i < 4; ++i)
        QVERIFY(w.Command2(i)->isEnabled());
    QVERIFY(w.Combo1()->isEditable());
    QCOMPARE(w.Text2()->text(), QString());
    // Locked boxes take no typing.
    w.Text1(3)->setFocus();
    QTest::keyClicks(w.Text1(3), "typed");
    // Box 3 shows the value of the first row, so this proves two things: the row was loaded at
    // opening, and the typed keys were dropped.
    QCOMPARE(w.Text1(3)->text(), QStringLiteral("KM-1 v3"));
}

void TestModelWindowLayout::stacking()
{
    Model_Manage w;
    const QStringList backToFront{"Shape1",   "Label1_0", "Label1_1", "Label1_2",    "Label1_3",
                                  "Label1_4", "Label1_5", "Label1_6", "Label1_7",    "Label1_8",
                                  "Frame3",   "Text1_0",  "Text1_1",  "Text1_2",     "Text1_3",
                                  "Text1_4",  "Text1_5",  "Text1_6",  "Text1_7",     "Text1_8",
                                  "Command3", "Frame4",   "Frame2",   "MSHFlexGrid1"};
    // Qt keeps sibling widgets in the children list in stacking order, the last one on top.
    // Calling raise() or lower() on one of them therefore changes this list.
    QStringList order;
    for (QObject* child : w.Frame1()->children()) {
        // Leaves out children that are not widgets. A widget without a name would add an empty
        // entry and fail the comparison.
        if (auto* widget = qobject_cast<QWidget*>(child))
            order << widget->objectName();
    }
    QCOMPARE(order, backToFront);

    // Shown, the confirm bar covers the mode bar.
    RecordingOwner owner(m_folder.path());
    w.SetControl(owner);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Modify is pressed to bring up the confirm bar.
    QTest::mouseClick(w.Command2(1), Qt::LeftButton);
    QVERIFY(w.Frame2()->isVisible());
    for (int i = 0; i < 4; ++i) {
        // The centre of each mode button is converted to Frame1's coordinates, because childAt
        // expects a point of the widget it is called on.
        const QPoint at = w.Command2(i)->mapTo(w.Frame1(), w.Command2(i)->rect().center());
        QWidget* top = w.Frame1()->childAt(at);
        // childAt returns the innermost visible child, which may be OK or Cancel instead of the
        // bar itself, so both cases are accepted.
        QVERIFY(top == w.Frame2() || w.Frame2()->isAncestorOf(top));
    }
}

void TestModelWindowLayout::tabOrder_data()
{
    // The value is the index of the Command2 button to press first.
    QTest::addColumn<int>("mode"); // -1: browse
    QTest::addColumn<QStringList>("order");
    const QStringList boxes{"Text1_0", "Text1_1", "Text1_2", "Text1_3", "Text1_4",
                            "Text1_5", "Text1_6", "Text1_7", "Text1_8"};
    // Tab passes over hidden widgets, so OK and Cancel are missing here, while read-only boxes
    // still take part. The mode buttons come as Delete, Modify, Add, Refresh, not in their order
    // on screen. The closing Text1_0 proves that the chain returns to its start.
    QTest::newRow("browse") << -1 << boxes + QStringList{"MSHFlexGrid1", "Command3",   "Command2_2",
                                                         "Command2_1",   "Command2_0", "Command2_3",
                                                         "Combo1",       "Text2",      "Command4",
                                                         "Text1_0"};
    // The grid is disabled and the confirm bar covers the mode bar.
    QTest::newRow("add") << 0
                         << boxes + QStringList{"Command3", "Command1_0", "Command1_1", "Combo1",
                                                "Text2",    "Command4",   "Text1_0"};
    // Differs from Add by the grid, which stays enabled in Delete and so keeps its place in the
    // chain.
    QTest::newRow("delete") << 2 << boxes + QStringList{"MSHFlexGrid1", "Command3", "Command1_0",
                                                        "Command1_1",   "Combo1",   "Text2",
                                                        "Command4",     "Text1_0"};
}

void TestModelWindowLayout::tabOrder()
{
    QFETCH(int, mode);
    QFETCH(QStringList, order);
    RecordingOwner owner(m_folder.path());
    Model_Manage w;
    w.SetControl(owner);
    w.show();
    // Exposed is not enough here: without an active window there is no focus widget to send the
    // keys to.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    if (mode >= 0)
        QTest::mouseClick(w.Command2(mode), Qt::LeftButton);
    // Pressing a mode button can move the focus, so the walk is started from the first box in
    // every row.
    w.Text1(0)->setFocus();
    QStringList seen{QApplication::focusWidget()->objectName()};
    // The first name is already recorded, so one Tab fewer than names is sent: 15 for the 16 names
    // of the Add row.
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        // The chooser's text field stands for the chooser.
        if (f && f->parentWidget() == w.Combo1())
            f = w.Combo1();
        seen << (f ? f->objectName() : QString());
    }
    QCOMPARE(seen, order);
}

void TestModelWindowLayout::noDefaultButton()
{
    RecordingOwner owner(m_folder.path());
    Model_Manage w;
    w.SetControl(owner);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QList<QSignalSpy*> spies;
    QList<QPushButton*> buttons{w.Command1(0), w.Command1(1), w.Command2(0), w.Command2(1),
                                w.Command2(2), w.Command2(3), w.Command3(),  w.Command4()};
    for (QPushButton* b : buttons) {
        // In a dialog, Enter clicks the default or auto-default button. With both off, Enter in a
        // text box can neither save nor search by accident.
        QVERIFY(!b->autoDefault());
        QVERIFY(!b->isDefault());
        // The spies have the same order as the buttons, so index 2 is Command2(0), the Add button.
        spies << new QSignalSpy(b, &QPushButton::clicked);
    }
    QTest::mouseClick(w.Command2(0), Qt::LeftButton); // Add: the OK button is shown
    // Forgets the intended click on Add, so that all counts must be zero at the end.
    spies.at(2)->clear();
    // OK is visible and enabled now, the state in which a stray Enter would do harm. Return and
    // the keypad's Enter are different keys in Qt, so both are sent.
    for (QWidget* target : QList<QWidget*>{w.Text1(0), w.Combo1(), w.Text2()}) {
        target->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    }
    // Escape does not close the window either.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(w.isVisible());
    for (QSignalSpy* spy : spies)
        QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);
    // The window is still in Add, so neither the Enter keys nor Escape ended the mode.
    QVERIFY(w.Frame2()->isVisible());
    QVERIFY(owner.errors.isEmpty());
}

void TestModelWindowLayout::resizeAtDesignSize()
{
    RecordingOwner owner(m_folder.path());
    Model_Manage w;
    w.SetControl(owner);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The first display ran the rule: W and H are the outer size.
    const QRect outer = w.frameGeometry();
    // The rule works with the outer size, title bar and borders included, so the results vary with
    // the platform's window frame.
    const int W = outer.width() * 15;
    const int H = outer.height() * 15;
    // One pixel of tolerance, because twips are rounded to whole pixels: the left edge of 50 twips
    // is 3.33 pixels, becomes 3 and reads back as 45.
    auto near = [](int actual, int expected) { return qAbs(actual - expected) <= 15; };
    QVERIFY(near(twips(w.Frame1()).width(), W - 200));
    QVERIFY(near(twips(w.Frame1()).height(), H - 500));
    QVERIFY(near(twips(w.Frame1()).left(), 50));
    QVERIFY(near(twips(w.Frame1()).top(), -50));
    QVERIFY(near(twips(w.MSHFlexGrid1()).width(), W - 200 - 350));
    QVERIFY(near(twips(w.Shape1()).width(), W - 200 - 350));
    // The search bar keeps its width and is placed from the right. Its left edge is the grid's
    // width less 4320.
    QVERIFY(near(twips(w.Frame3()).left(), W - 200 - 350 - 4320));
    for (int k = 0; k < 9; ++k)
        QVERIFY(near(twips(w.Text1(k)).width(), W - 200 - 350 - 2900));
    // Within a few dozen twips of the design table.
    auto close = [](int actual, int expected) { return qAbs(actual - expected) <= 120; };
    QVERIFY(close(twips(w.Frame3()).left(), 4800));
    QVERIFY(close(twips(w.MSHFlexGrid1()).width(), 9135));
    QVERIFY(close(twips(w.Text1(0)).width(), 6225));
    QVERIFY(close(twips(w.Frame1()).width(), 9435));
}

void TestModelWindowLayout::widen()
{
    RecordingOwner owner(m_folder.path());
    Model_Manage w;
    w.SetControl(owner);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The checks below go by index: 0 to 4 must follow the width, 5 to 7 must stay where they are.
    const QList<QWidget*> moving = named(&w, {"MSHFlexGrid1", "Shape1", "Frame3", "Text1_0",
                                              "Text1_8", "Frame2", "Frame4", "Command3"});
    QList<QRect> before;
    for (QWidget* c : moving)
        before << twips(c);
    w.resize(w.width() + 67, w.height()); // 1005 twips
    // Whole pixels are added, so the rounding in the rule falls the same way before and after, and
    // the growth can be compared exactly.
    const int grown = 67 * 15;
    QCOMPARE(twips(moving[0]).width(), before[0].width() + grown);
    QCOMPARE(twips(moving[1]).width(), before[1].width() + grown);
    // Frame3 moves by the full growth instead of getting wider, which keeps its right edge in line
    // with the grid.
    QCOMPARE(twips(moving[2]).left(), before[2].left() + grown);
    QCOMPARE(twips(moving[2]).size(), before[2].size());
    QCOMPARE(twips(moving[3]).width(), before[3].width() + grown);
    QCOMPARE(twips(moving[4]).width(), before[4].width() + grown);
    for (int i = 5; i < 8; ++i)
        QCOMPARE(twips(moving[i]), before[i]);
}

void TestModelWindowLayout::heighten()
{
    RecordingOwner owner(m_folder.path());
    Model_Manage w;
    w.SetControl(owner);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QList<QWidget*> inside;
    // Searches all levels, so the buttons inside the bars are covered too. Unnamed helper widgets
    // are left out.
    for (QWidget* c : w.Frame1()->findChildren<QWidget*>()) {
        if (!c->objectName().isEmpty())
            inside << c;
    }
    QList<QRect> before;
    for (QWidget* c : inside)
        before << c->geometry();
    const QRect frame = w.Frame1()->geometry();
    w.resize(w.width(), w.height() + 100);
    // All of the added height goes to Frame1. Its corner and width stay, and nothing inside it
    // moves, so the grid gets no taller either.
    QCOMPARE(w.Frame1()->geometry().height(), frame.height() + 100);
    QCOMPARE(w.Frame1()->geometry().topLeft(), frame.topLeft());
    QCOMPARE(w.Frame1()->geometry().width(), frame.width());
    for (int i = 0; i < inside.size(); ++i)
        QCOMPARE(inside[i]->geometry(), before[i]);
}

void TestModelWindowLayout::tooSmallKeepsControls()
{
    RecordingOwner owner(m_folder.path());
    Model_Manage w;
    w.SetControl(owner);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Frame1 belongs to the list, since the rule must leave everything alone when one result is
    // unusable, not just the control concerned.
    QList<QWidget*> all{w.Frame1()};
    for (QWidget* c : w.Frame1()->findChildren<QWidget*>()) {
        if (!c->objectName().isEmpty())
            all << c;
    }
    QList<QRect> before;
    for (QWidget* c : all)
        before << c->geometry();
    // Boxes would get a negative width here, the frame a negative height below.
    for (const QSize size : {QSize(200, 400), QSize(600, 20), QSize(1, 1)}) {
        // Borders aside, 200 pixels are 3000 twips and the boxes would get 3000 - 3450 = -450. A
        // height of 20 pixels is 300 twips and gives the frame 300 - 500 = -200.
        w.resize(size);
        // At 200 pixels the frame alone would still fit, with 2800 twips, yet it must not change
        // either: the rule is applied as a whole or not at all.
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(all[i]->geometry(), before[i]);
    }
    // Large enough again, the rule applies again.
    w.resize(700, 600);
    // The result is rounded, not cut off: an outer width of 700 pixels gives 10300 / 15 = 686.67
    // and so 687. It also shows that the skipped sizes left nothing behind that blocks the rule.
    QCOMPARE(w.Frame1()->width(), qRound((w.frameGeometry().width() * 15 - 200) / 15.0));
    QVERIFY(w.isVisible());
}

// Creates the QApplication before the test object, so the shared folder member is built once the
// application exists.
QTEST_MAIN(TestModelWindowLayout)
#include "tst_model_window_layout.moc"
