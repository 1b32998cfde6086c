// The control's log: silent until the host, the line's info.ini or the logging rules turn it on;
// then one line per label request and one per code raised outside a request, and the scanner
// line's opening.

#include "print/PrinterSurface.h"
#include "render/QtSurface.h"
#include "tests/control/KorvelFixture.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/LabelQueue.h"
#include "tests/support/Pty.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QtTest>

using namespace kvl;
using namespace kvl::test;

namespace
{

// Qt calls a message handler on the thread that logs, so the list is guarded against messages from
// other threads.
QMutex capturedLock;
QStringList captured; // "category: message" of every kvl.* message
QtMessageHandler previousHandler = nullptr;

// Takes kvl.* messages out of the normal output and stores them; the rest goes on to the handler
// that was installed before, so Qt's own warnings and the test report stay visible.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QByteArray(context.category).startsWith("kvl.")) {
        const QMutexLocker locked(&capturedLock);
        captured << QString::fromUtf8(context.category) + QStringLiteral(": ") + message;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Returns the messages since the last call and empties the store, so each call starts a new period
// of observation.
QStringList takeCaptured()
{
    const QMutexLocker locked(&capturedLock);
    QStringList lines;
    lines.swap(captured);
    return lines;
}

// Keeps the lines of one category and strips its prefix: for "kvl.label" the 9 letters plus the
// colon and space make 11, so "kvl.label: label model=..." becomes "label model=...".
QStringList linesOf(const QStringList& lines, const QString& category)
{
    QStringList found;
    for (const QString& line : lines) {
        if (line.startsWith(category + QStringLiteral(": ")))
            found << line.mid(category.size() + 2);
    }
    return found;
}

// One good label, one with a layout fault, and a folder whose scanner line cannot open.
void runRequests(const ExampleLine& line)
{
    // A new control for each run, so settings are read afresh. With the whole log on, a run gives
    // one kvl.control line from setting the path and two kvl.label lines from the two requests.
    Korvel control;
    control.setPrintingSurface(
        render::QtSurface::forPng(line.folder.file(QStringLiteral("label.png")), 203));
    control.setSetPath(line.folder.path()); // COM3 is /dev/ttyUSB0: none here, "13"
    ExampleRequest good;
    control.GetLabel(good.model, good.serial, good.qty, good.glass, good.weight);
    ExampleRequest zero;
    // A count of zero is refused, which gives the second request its NG outcome without any change
    // to the folder.
    zero.qty = 0;
    control.GetLabel(zero.model, zero.serial, zero.qty, zero.glass, zero.weight);
}

} // namespace

class TestControlLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(capture);
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"));
    }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }
    // Both the control's log switch and Qt's filter rules belong to the process, not to a Korvel,
    // so they are put back after each test, a failed one included. Left-over messages are dropped
    // last, or the next test would count them.
    void cleanup()
    {
        Korvel::setLogging(false);
        QLoggingCategory::setFilterRules(QString());
        takeCaptured();
    }

    void silentUntilTurnedOn();
    void hostTurnsItOn();
    void lineSettingsTurnItOn();
    void loggingRulesTurnItOn();
    void scannerLineOpened();
    void labelLineNamesQueueAndJob();
};

void TestControlLog::silentUntilTurnedOn()
{
    // No switch is touched here, so this checks the default state, although the run raises codes
    // that would be logged.
    ExampleLine line;
    runRequests(line);
    QCOMPARE(takeCaptured(), QStringList());
    QVERIFY(!Korvel::logging());
}

void TestControlLog::hostTurnsItOn()
{
    ExampleLine line;
    Korvel::setLogging(true);
    QVERIFY(Korvel::logging());
    runRequests(line);
    const QStringList lines = takeCaptured();

    const QStringList control = linesOf(lines, QStringLiteral("kvl.control"));
    // The scanner's 13 is raised outside a request and gets a line of its own. The two 100s of the
    // refused label do not, since they are listed within that label's line.
    QCOMPARE(control.size(), 1);
    QVERIFY2(control[0].startsWith(QStringLiteral("code 13 - the scanner line cannot be opened")),
             qPrintable(control[0]));

    const QStringList labels = linesOf(lines, QStringLiteral("kvl.label"));
    QCOMPARE(labels.size(), 2);
    // Anchored at both ends, so an added or missing field fails the test; only the duration may
    // vary. A PNG surface has no print queue, hence the empty queue name and the dash for the job.
    const QRegularExpression ok(QStringLiteral(
        R"(^label model="KM-450M-144H" serial="KM450M2612000123" copies=1 queue="" job=- )"
        R"(outcome=OK codes="" reason="" ms=\d+$)"));
    QVERIFY2(ok.match(labels[0]).hasMatch(), qPrintable(labels[0]));
    const QRegularExpression failed(QStringLiteral(
        R"(^label model="KM-450M-144H" serial="KM450M2612000123" copies=0 queue="" job=- )"
        R"(outcome=NG codes="100 100" reason="copy count 0 is below 1" ms=\d+$)"));
    QVERIFY2(failed.match(labels[1]).hasMatch(), qPrintable(labels[1]));

    // Off again: nothing more.
    Korvel::setLogging(false);
    runRequests(line);
    QCOMPARE(takeCaptured(), QStringList());
}

void TestControlLog::lineSettingsTurnItOn()
{
    ExampleLine line;
    const QString ini = line.folder.file(QStringLiteral("info.ini"));
    const QByteArray plain = readAll(ini);
    // Appended to the example's own settings, so the requests run as before and the log switch is
    // the sole difference.
    line.folder.write(QStringLiteral("info.ini"), plain + "\n[Log]\nValue=True\n");
    runRequests(line);
    const QStringList lines = takeCaptured();
    QCOMPARE(linesOf(lines, QStringLiteral("kvl.label")).size(), 2);
    // The scanner code comes while the path is being set, so the setting must already be in force
    // by then, not just from the first request on.
    QCOMPARE(linesOf(lines, QStringLiteral("kvl.control")).size(), 1);

    // The key read at the next request: taken out, the log is off again.
    line.folder.write(QStringLiteral("info.ini"), plain + "\n[Log]\nValue=False\n");
    QTest::qWait(50);
    runRequests(line);
    QCOMPARE(takeCaptured(), QStringList());
}

void TestControlLog::loggingRulesTurnItOn()
{
    ExampleLine line;
    // As QT_LOGGING_RULES would: the label lines only.
    QLoggingCategory::setFilterRules(QStringLiteral("kvl.label.info=true"));
    runRequests(line);
    const QStringList lines = takeCaptured();
    QCOMPARE(linesOf(lines, QStringLiteral("kvl.label")).size(), 2);
    QCOMPARE(linesOf(lines, QStringLiteral("kvl.control")).size(), 0);
}

void TestControlLog::scannerLineOpened()
{
    // Declared before the control and so destroyed after it: the terminal stays there for as long
    // as the control may hold the line open.
    Pty scanner;
    ExampleLine line;
    const QString ini = line.folder.file(QStringLiteral("info.ini"));
    QByteArray text = readAll(ini);
    // The example's port entry is pointed at the terminal. The settings still say COM3, which is
    // why the log line speaks of port 3.
    text.replace("COM3=/dev/ttyUSB0", "COM3=" + scanner.slavePath().toUtf8());
    line.folder.write(QStringLiteral("info.ini"), text);

    Korvel::setLogging(true);
    Korvel control;
    control.setSetPath(line.folder.path());
    // Setting the path alone opens the scanner line; no label is requested.
    const QStringList serial = linesOf(takeCaptured(), QStringLiteral("kvl.serial"));
    QCOMPARE(serial.size(), 1);
    QVERIFY2(serial[0].startsWith(QStringLiteral("scanner line opened on port 3 with")),
             qPrintable(serial[0]));
}

// A label on a real queue: its line names the queue and the scheduler's job.
void TestControlLog::labelLineNamesQueueAndJob()
{
    KVL_REQUIRE_LABEL_QUEUES(LabelQueue::available());
    LabelQueue queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    useAsDefaultPrinter(queue.name());
    // A failing check returns from the function at once, so the variable is cleared by a guard and
    // not by a last statement.
    const auto restore = qScopeGuard([] { qunsetenv("PRINTER"); });
    ExampleLine line;

    Korvel::setLogging(true);
    Korvel control;
    control.setPrintingSurface(print::PrinterSurface::forDefaultPrinter());
    control.setSetPath(line.folder.path());
    // Drops what setting the path has logged, so that the lines counted below come from the
    // request.
    takeCaptured();
    ExampleRequest request;
    QCOMPARE(
        control.GetLabel(request.model, request.serial, request.qty, request.glass, request.weight),
        QStringLiteral("OK"));
    const QStringList labels = linesOf(takeCaptured(), QStringLiteral("kvl.label"));
    QCOMPARE(labels.size(), 1);
    // The queue name is escaped because it may hold characters with a meaning in a pattern. The
    // job must be a positive number: "job=17" fits, "job=0" and the "job=-" of a surface without a
    // queue do not.
    const QRegularExpression named(QStringLiteral(R"( queue="%1" job=[1-9]\d* outcome=OK )")
                                       .arg(QRegularExpression::escape(queue.name())));
    QVERIFY2(named.match(labels[0]).hasMatch(), qPrintable(labels[0]));
    // The log line alone would not prove that anything was printed, so the queue itself must also
    // show a job.
    QVERIFY(queue.nextJob(4000));
}

QTEST_MAIN(TestControlLog)
#include "tst_controllog.moc"
