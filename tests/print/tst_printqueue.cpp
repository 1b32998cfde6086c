/*
 * Checks how queue attributes become a verdict, and prints real labels through a cups-pdf queue.
 * initTestCase() makes that queue and names it in PRINTER. The printing tests begin with
 * REQUIRE_QUEUE(), while queueState() runs without a queue. labelSurface() draws the same label
 * each time and leaves EndDocument() to the caller, which expects either a PDF or a SurfaceError.
 * Tests that change the queue or leave a file behind undo that through a Restore guard, because
 * the queue is shared by the tests that follow.
 */
#include "print/PrinterJob.h"
#include "print/PrinterQueue.h"
#include "print/PrinterSurface.h"
#include "render/QtSurface.h"
#include "tests/support/CommandRun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using kvl::print::PrinterSurface;
using kvl::print::QueueState;
using kvl::render::QtSurface;
using kvl::render::SurfaceError;

namespace
{

// A cups-pdf queue of this process's own: its tests reject and stop it, which no other
// program may notice.
const QString Queue = QStringLiteral("kvltest-pdf-%1").arg(QCoreApplication::applicationPid());

using kvl::test::CommandRun;

// The standard output alone: pdfinfo's and zbarimg's answers are read from it.
CommandRun run(const QString& program, const QStringList& arguments)
{
    return kvl::test::runCommand(program, arguments, false);
}

// Runs an action when the scope ends, also when a check fails half-way.
class Restore
{
public:
    // The action must not be empty: the destructor calls it unchecked, and an exception that
    // leaves a destructor ends the program.
    explicit Restore(std::function<void()> action) : m_action(std::move(action)) {}
    ~Restore() { m_action(); }
    // A copy would hold the same action and run it a second time.
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    std::function<void()> m_action;
};

// Folders where cups-pdf writes the jobs of this user, or of users it does not know.
QStringList outputFolders()
{
    return {QDir::homePath() + QStringLiteral("/PDF"),
            QStringLiteral("/var/spool/cups-pdf/ANONYMOUS")};
}

QString waitForOutput(const QString& title)
{
    // 200 rounds with a pause of 100 ms make the 20 s named in the caller's failure message; the
    // time pdfinfo takes comes on top.
    for (int i = 0; i < 200; ++i) {
        for (const QString& folder : outputFolders()) {
            // The wildcard lets more text follow the title in the file name. A title therefore has
            // to be unique, which the callers reach with the current milliseconds and a closing
            // letter.
            const QStringList files =
                QDir(folder).entryList({title + QStringLiteral("*.pdf")}, QDir::Files);
            if (!files.isEmpty()) {
                const QString file = folder + QLatin1Char('/') + files.first();
                // cups-pdf writes the file in place: wait until it is a complete PDF.
                if (run(QStringLiteral("pdfinfo"), {file}).exitCode == 0)
                    return file;
            }
        }
        QTest::qWait(100);
    }
    // Empty on timeout, also when a file appeared but pdfinfo never accepted it.
    return QString();
}

} // namespace

class TestPrintQueue : public QObject
{
    Q_OBJECT

private slots:
    void queueState_data();
    void queueState();

    void initTestCase();
    void cleanupTestCase();
    void printsTheLabelCopiesTimes();
    void rejectingQueueFailsTheJob();
    void stoppedQueueFailsTheJob();

private:
    std::unique_ptr<QtSurface> labelSurface(const QString& title);
    bool m_queueReady = false;
    QString m_queueProblem;
    QTemporaryDir m_dir;
};

void TestPrintQueue::queueState_data()
{
    // The first three columns are attribute values as text, the last two the expected verdict. The
    // problem column is only a fragment of the message, and an empty fragment is found in every
    // message.
    QTest::addColumn<QString>("accepting");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("reasons");
    QTest::addColumn<bool>("takesJobs");
    QTest::addColumn<QString>("problem");
    QTest::newRow("idle") << "true"
                          << "3"
                          << "none" << true << "";
    QTest::newRow("printing") << "true"
                              << "4"
                              << "none" << true << "";
    QTest::newRow("rejecting") << "false"
                               << "3"
                               << "none" << false << "not accepting jobs";
    QTest::newRow("rejecting, upper case") << "FALSE"
                                           << "3"
                                           << "" << false << "not accepting";
    QTest::newRow("stopped") << "true"
                             << "5"
                             << "paused" << false << "stopped (paused)";
    // With both faults at once the message has to hold the rejecting part; the row leaves open
    // whether the stop is named too.
    QTest::newRow("rejecting and stopped") << "false"
                                           << "5"
                                           << "paused" << false << "not accepting";
    // Missing attributes do not block a job: only a reported fault does.
    QTest::newRow("nothing reported") << ""
                                      << ""
                                      << "" << true << "";
    // Values that cannot be read count like missing ones, so neither "yes" nor "five" stops a
    // label.
    QTest::newRow("garbled state") << "yes"
                                   << "five"
                                   << "" << true << "";
}

void TestPrintQueue::queueState()
{
    QFETCH(QString, accepting);
    QFETCH(QString, state);
    QFETCH(QString, reasons);
    QFETCH(bool, takesJobs);
    QFETCH(QString, problem);
    const QueueState queue =
        kvl::print::queueStateFromAttributes(QStringLiteral("Line1"), accepting, state, reasons);
    QCOMPARE(queue.name, QStringLiteral("Line1"));
    const QString found = kvl::print::queueProblem(queue);
    // An empty problem text is what lets a job through, so emptiness has to agree with takesJobs
    // in each row.
    QCOMPARE(found.isEmpty(), takesJobs);
    QVERIFY2(found.contains(problem), qPrintable(found));
    if (!takesJobs)
        QVERIFY(found.contains(QStringLiteral("Line1")));
}

void TestPrintQueue::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const CommandRun scheduler = run(QStringLiteral("lpstat"), {QStringLiteral("-r")});
    const bool running = scheduler.output.contains(QStringLiteral("scheduler is running"));
    if (!running) {
        // The reason is stored instead of failing here, because a failing initTestCase() would
        // also keep queueState() from running. REQUIRE_QUEUE() reports it later.
        m_queueProblem = QStringLiteral("no CUPS scheduler is running (cupsd)");
    } else {
        QProcess lpadmin;
        // Puts the error text of lpadmin into readAll(), from where it gets into m_queueProblem.
        lpadmin.setProcessChannelMode(QProcess::MergedChannels);
        // The place of -E matters: after -p it enables the queue and lets it accept jobs, before
        // -p it asks lpadmin for an encrypted connection.
        lpadmin.start(QStringLiteral("lpadmin"), {"-p", Queue, "-v", "cups-pdf:/", "-E", "-m",
                                                  "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"});
        // waitForFinished() also returns false when lpadmin could not be started, so a missing
        // program ends up as a queue problem too.
        if (!lpadmin.waitForFinished(30000) || lpadmin.exitCode() != 0)
            m_queueProblem = QStringLiteral("cannot make the cups-pdf queue %1 (as root, with "
                                            "printer-driver-cups-pdf): %2")
                                 .arg(Queue, QString::fromUtf8(lpadmin.readAll()).trimmed());
    }
    m_queueReady = m_queueProblem.isEmpty();
    // The label goes to the default printer; make the queue this process's default without
    // touching the machine's settings.
    qputenv("PRINTER", Queue.toUtf8());
    // LPDEST goes before PRINTER, so a value left from the shell would send the labels to another
    // queue.
    qunsetenv("LPDEST");
}

void TestPrintQueue::cleanupTestCase()
{
    // A queue that was never made needs no removal.
    if (!m_queueReady)
        return;
    run(QStringLiteral("lpadmin"), {"-x", Queue});
    // cups-pdf keeps a log of every queue it served, which outlives the queue.
    QFile::remove(QStringLiteral("/var/log/cups/cups-pdf-%1_log").arg(Queue));
}

// Hands back a document that is still open. The job and its errors come with EndDocument(), which
// the caller runs where it expects them.
std::unique_ptr<QtSurface> TestPrintQueue::labelSurface(const QString& title)
{
    auto surface = PrinterSurface::forDefaultPrinter();
    surface->setDocumentName(title);
    surface->BeginDocument();
    // printsTheLabelCopiesTimes() counts three pages because of this value; change both together.
    surface->setCopies(3);
    surface->setPrintQuality(-3);
    surface->setDrawWidth(2);
    // Coordinates are in 1/1440 inch: 5170 is about 91 mm and the 7150 of the second line about
    // 126 mm.
    surface->DrawLine(0, 0, 5170, 0, 0);
    surface->DrawLine(0, 7150, 5170, 7150, 0);
    surface->setFontName(QStringLiteral("굴림"));
    surface->setFontSize(10.5f);
    surface->setCurrentX(300);
    surface->setCurrentY(300);
    surface->PrintText(QStringLiteral("태양광 모듈 KV-450W"));
    surface->setFontName(QStringLiteral("Code 128"));
    surface->setFontSize(24.0f);
    surface->setCurrentX(300);
    surface->setCurrentY(5800);
    // A barcode font alone does not give bars: the data also needs the marks B{ and }B around it,
    // which are not part of the symbol.
    surface->PrintText(QStringLiteral("B{KV2403050001}B"));
    return surface;
}

// Skipped on a machine where the queue cannot be made; where KVL_REQUIRE_CUPS is set (the test
// command starts the scheduler), that fails instead.
#define REQUIRE_QUEUE()                                                                            \
    do {                                                                                           \
        if (m_queueReady)                                                                          \
            break;                                                                                 \
        if (!qEnvironmentVariableIsEmpty("KVL_REQUIRE_CUPS"))                                      \
            QFAIL(qPrintable(m_queueProblem));                                                     \
        QSKIP(qPrintable(m_queueProblem));                                                         \
    } while (false)

void TestPrintQueue::printsTheLabelCopiesTimes()
{
    // This has to be a macro: QFAIL and QSKIP return from the function they stand in, and from a
    // helper they would only return to the test, which would go on.
    REQUIRE_QUEUE();
    // Checked before anything is sent, so that the label cannot go to a real printer that happens
    // to be the default.
    const std::optional<QueueState> queue = kvl::print::defaultQueue();
    QVERIFY(queue);
    QCOMPARE(queue->name, Queue);
    QVERIFY2(kvl::print::queueProblem(*queue).isEmpty(), "the PDF queue does not take jobs");

    const QString title = QStringLiteral("kvltest%1x").arg(QDateTime::currentMSecsSinceEpoch());
    labelSurface(title)->EndDocument();

    const QString output = waitForOutput(title);
    QVERIFY2(!output.isEmpty(), "no output of the PDF queue within 20 s");
    // Made only once the file name is known to be non-empty, and early enough to remove the file
    // when one of the checks below fails.
    const Restore removeOutput([&] { QFile::remove(output); });
    const QString info = run(QStringLiteral("pdfinfo"), {output}).output;
    // The three copies arrive as pages of one PDF. The line break in the pattern keeps 30 pages
    // from matching, the blanks before the digit keep out 13.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(info));

    // The printed page carries the barcode, readable.
    const QString prefix = m_dir.filePath(QStringLiteral("printed"));
    // With -singlefile pdftoppm adds no page number, so the image is called prefix plus ".png",
    // the name given to zbarimg below.
    QCOMPARE(run(QStringLiteral("pdftoppm"),
                 {"-r", "300", "-png", "-f", "1", "-l", "1", "-singlefile", output, prefix})
                 .exitCode,
             0);
    const CommandRun decoded =
        run(QStringLiteral("zbarimg"), {"--raw", "-q", prefix + QStringLiteral(".png")});
    QCOMPARE(decoded.output.trimmed(), QStringLiteral("KV2403050001"));
}

void TestPrintQueue::rejectingQueueFailsTheJob()
{
    REQUIRE_QUEUE();
    QCOMPARE(run(QStringLiteral("cupsreject"), {Queue}).exitCode, 0);
    // Follows the check of cupsreject and runs at every way out of the test; without it
    // stoppedQueueFailsTheJob() would meet a rejecting queue.
    const Restore accept([] { run(QStringLiteral("cupsaccept"), {Queue}); });

    const QString title = QStringLiteral("kvltest%1r").arg(QDateTime::currentMSecsSinceEpoch());
    auto surface = labelSurface(title);
    try {
        surface->EndDocument();
        QFAIL("a label sent to a rejecting queue counted as printed");
    } catch (const SurfaceError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("not accepting")),
                 error.what());
    }
    // Also when the queue starts rejecting after the check: the refused job is reported.
    QFile file(m_dir.filePath(QStringLiteral("job.pdf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    // Both calls go past the surface and its check of the queue, so the refusal has to come from
    // the submission itself. The content is a bare PDF header, as no job is meant to be taken.
    QVERIFY_THROWS_EXCEPTION(SurfaceError,
                             kvl::print::submitPrintFile(Queue, file.fileName(), title, 1));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, kvl::print::submitPrinterJob(
                                               Queue, kvl::print::pdfJob("%PDF-1.4\n", 1), title));
}

void TestPrintQueue::stoppedQueueFailsTheJob()
{
    REQUIRE_QUEUE();
    // A disabled queue still accepts jobs and only holds them. Without an error from EndDocument()
    // the label would wait in the queue and count as printed.
    QCOMPARE(run(QStringLiteral("cupsdisable"), {Queue}).exitCode, 0);
    const Restore enable([] { run(QStringLiteral("cupsenable"), {Queue}); });

    auto surface =
        labelSurface(QStringLiteral("kvltest%1s").arg(QDateTime::currentMSecsSinceEpoch()));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->EndDocument());
}

QTEST_MAIN(TestPrintQueue)
#include "tst_printqueue.moc"
