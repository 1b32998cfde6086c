// The model window on a real X server with a window manager: its frame, the keyboard focus
// and the list as the operator sees them. Screenshots go to the test's output folder.
#include "tests/maintenance/ModelFixture.h"
#include "tests/support/XDisplay.h"

#include "maintenance/Model_Manage.h"
#include "maintenance/Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

using namespace kvl::maintenance;
using namespace kvl::test;

namespace
{

XDisplay* g_display = nullptr;

// The outer size that the window manager has given the window, frame included.
QSize outerSize(const QWidget& window)
{
    return window.windowHandle()->frameGeometry().size();
}

bool framed(const QWidget& window)
{
    return outerSize(window).height() > window.height();
}

// The height the resize rule gives Frame1 for the window's present outer size.
int ruleFrame1Height(const QWidget& window)
{
    return toPixels(toTwips(outerSize(window).height()) - 500);
}

bool wholeCaption(const Model_Manage& window)
{
    return window.Command3()->visibleRegion().boundingRect() == window.Command3()->rect();
}

// A real click of the pointer on the middle of a control.
bool click(QWidget* control)
{
    const QPoint at = control->mapToGlobal(control->rect().center());
    return g_display->run(QStringLiteral("xdotool"),
                          {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                           "click", "1"}) == 0;
}

// Real keystrokes to the window that has the focus.
bool type(const QString& text)
{
    return g_display->run(QStringLiteral("xdotool"), {"type", "--delay", "10", text}) == 0;
}

// The whole screen, frame of the window manager included, into the test's output folder.
void screenshot(const QString& name)
{
    QCoreApplication::processEvents();
    const QString folder = qEnvironmentVariable("KVL_TEST_OUTPUT", QDir::currentPath());
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name);
    if (g_display->run(QStringLiteral("import"), {"-window", "root", file}) != 0)
        QFAIL(qPrintable("no screenshot " + file));
    qInfo("screenshot %s", qPrintable(file));
}

} // namespace

class TestModelWindowX11 : public QObject
{
    Q_OBJECT
private slots:
    void captionWholeOnceFramed();
    void followsFrameChanges();
    void focusForTyping_data();
    void focusForTyping();

private:
    ModelFolder m_folder{{modelRow("KM-1"), modelRow("KM-2")}};
};

void TestModelWindowX11::captionWholeOnceFramed()
{
    QStringList longRow = modelRow("KM-450M-144H");
    longRow[7] = QStringLiteral("Mono PERC half-cell module, IEC 61215 / IEC 61730, class II");
    const ModelFolder folder{{longRow, modelRow("KM-2")}};
    RecordingOwner owner(folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    // Nothing resizes the inside once the frame is known: the layout follows it all the same.
    QTRY_VERIFY(framed(w));
    QTRY_COMPARE(w.Frame1()->height(), ruleFrame1Height(w));
    QVERIFY(wholeCaption(w));

    // Field names and texts are shown whole, in columns no wider than the grid.
    const FlexGrid* grid = w.MSHFlexGrid1();
    const QHeaderView* header = grid->horizontalHeader();
    const QAbstractItemView* cells = grid;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const int needed = qMax(header->sectionSizeHint(c), cells->sizeHintForColumn(c));
        QCOMPARE(grid->columnWidth(c), qMin(needed, grid->viewport()->width()));
    }
    QVERIFY(grid->columnWidth(4) > 100); // OpenCircuitVoltage
    screenshot(QStringLiteral("model-window.png"));
    QCOMPARE(owner.errors, QStringList());
}

void TestModelWindowX11::followsFrameChanges()
{
    RecordingOwner owner(m_folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QTRY_VERIFY(framed(w));
    QTRY_VERIFY(wholeCaption(w));
    const QSize withTitle = outerSize(w);
    const int frame1Height = w.Frame1()->height();

    // The window manager takes the title bar off, and gives it back: no resize of the inside
    // tells the window, the new frame does.
    QCOMPARE(g_display->toggleDecorations(), 0);
    QTRY_VERIFY(outerSize(w).height() < withTitle.height());
    QTRY_COMPARE(w.Frame1()->height(), ruleFrame1Height(w));
    QVERIFY(w.Frame1()->height() < frame1Height);

    QCOMPARE(g_display->toggleDecorations(), 0);
    QTRY_COMPARE(outerSize(w), withTitle);
    QTRY_COMPARE(w.Frame1()->height(), frame1Height);
    QVERIFY(wholeCaption(w));
}

void TestModelWindowX11::focusForTyping_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typedInto"); // the box's text afterwards
    QTest::newRow("add") << 0 << 0 << "KM-NEW";
    QTest::newRow("modify") << 1 << 1 << "KM-1 v1KM-NEW";
}

void TestModelWindowX11::focusForTyping()
{
    QFETCH(int, mode);
    QFETCH(int, box);
    QFETCH(QString, typedInto);
    RecordingOwner owner(m_folder.path());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QTRY_VERIFY(framed(w));
    QVERIFY(click(w.Command2(mode)));
    QTRY_VERIFY(w.Frame2()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), w.Text1(box));
    QVERIFY(type(QStringLiteral("KM-NEW")));
    QTRY_COMPARE(w.Text1(box)->text(), typedInto);
    QCOMPARE(w.Combo1()->currentText(), QStringLiteral("Model"));
    screenshot(QStringLiteral("model-window-%1.png").arg(QTest::currentDataTag()));
}

int main(int argc, char** argv)
{
    XDisplay display;
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "no X display: %s\n", qPrintable(display.error()));
        return 1;
    }
    g_display = &display;
    display.useForQt();
    QApplication app(argc, argv);
    TestModelWindowX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_model_window_x11.moc"
