// A label on the default printer counts as printed only once the print system reports its job
// completed. A job that is not completed within the bound is cancelled, the label fails with
// the print system's own reason, and nothing prints when the printer comes back.

#include "print/PrinterSurface.h"
#include "render/PrintingSurface.h"
#include "tests/support/LabelQueue.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <cups/cups.h>

#include <chrono>
#include <memory>
#include <optional>

using kvl::print::PrinterSurface;
using kvl::render::SurfaceError;
using kvl::test::LabelQueue;
using kvl::test::useAsDefaultPrinter;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(LabelQueue::Printer)

namespace
{

constexpr auto Bound = 2s;
// Long enough for a socket queue to retry its printer several times.
constexpr int NothingLaterMs = 4000;

// One text line, as the smallest label that reaches the printer as dots.
void printLabel(PrinterSurface& surface)
{
    surface.BeginDocument();
    surface.setCopies(1);
    surface.setFontName(QStringLiteral("DejaVu Sans"));
    surface.setFontSize(12);
    surface.setCurrentX(200);
    surface.setCurrentY(200);
    surface.PrintText(QStringLiteral("KM450M2612000123"));
    surface.EndDocument();
}

// The job id that a failure names ("... job 12 ...").
int failedJob(const QString& failure)
{
    static const QRegularExpression job(QStringLiteral("\\bjob (\\d+)\\b"));
    return job.match(failure).captured(1).toInt();
}

// The state of a job of the queue as the scheduler keeps it; 0 when it does not know the job.
int jobState(const QString& queue, int id)
{
    cups_job_t* jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    int state = 0;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id == id)
            state = jobs[i].state;
    }
    cupsFreeJobs(count, jobs);
    return state;
}

} // namespace

class TestJobFollow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void printerOutcomes_data();
    void printerOutcomes();
    void cancelledElsewhereFailsAtOnce();
    void notFollowedCountsAsPrinted();
    void invalidSettingSendsNothing_data();
    void invalidSettingSendsNothing();

private:
    bool m_ready = false;
};

void TestJobFollow::initTestCase()
{
    m_ready = LabelQueue::available();
}

void TestJobFollow::printerOutcomes_data()
{
    QTest::addColumn<LabelQueue::Printer>("printer");
    QTest::addColumn<QString>("reason"); // "" for a label that comes out

    QTest::newRow("printer takes the job") << LabelQueue::Printer::Reading << QString();
    // The socket backend's words for a refused connection.
    QTest::newRow("printer refuses the connection")
        << LabelQueue::Printer::Absent << QStringLiteral("may not exist or is unavailable");
    QTest::newRow("printer takes no data")
        << LabelQueue::Printer::NeverReads << QStringLiteral("Waiting for printer to finish");
}

void TestJobFollow::printerOutcomes()
{
    QFETCH(LabelQueue::Printer, printer);
    QFETCH(QString, reason);
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    LabelQueue queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"), printer);
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    useAsDefaultPrinter(queue.name());

    PrinterSurface surface;
    surface.setJobTimeout(Bound);
    // The host's window keeps running while the label is followed.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    if (reason.isEmpty()) {
        printLabel(surface);
        QCOMPARE(surface.lastFailure(), QString());
        const std::optional<LabelQueue::Job> job = queue.nextJob();
        QVERIFY(job);
        QCOMPARE(job->labels.size(), 1);
        return;
    }

    QVERIFY_THROWS_EXCEPTION(SurfaceError, printLabel(surface));
    const qint64 waited = clock.elapsed();
    const QString failure = surface.lastFailure();
    QVERIFY2(failure.contains(QStringLiteral("did not complete job")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("within 2 s")), qPrintable(failure));
    QVERIFY2(failure.contains(reason), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("the job is cancelled")), qPrintable(failure));
    // Not the scheduler's own 90 s for a printer that takes no data.
    QVERIFY2(waited >= 2000 && waited < 8000, qPrintable(QString::number(waited)));
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    const int id = failedJob(failure);
    QVERIFY(id > 0);
    QCOMPARE(jobState(queue.name(), id), int(IPP_JSTATE_CANCELED));

    // The printer comes back on the same port: the cancelled label must not come out on the
    // next module.
    QVERIFY(queue.startPrinter());
    QVERIFY(!queue.nextJob(NothingLaterMs));
}

// Someone cancels the job (an operator at the queue): the label fails at once, long before
// the bound.
void TestJobFollow::cancelledElsewhereFailsAtOnce()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    LabelQueue queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"),
                     LabelQueue::Printer::Absent);
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    useAsDefaultPrinter(queue.name());

    PrinterSurface surface;
    surface.setJobTimeout(60s);
    QProcess canceller;
    QTimer::singleShot(500, [&canceller, &queue] {
        canceller.start(QStringLiteral("cancel"), {QStringLiteral("-a"), queue.name()});
    });
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(SurfaceError, printLabel(surface));
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(surface.lastFailure().contains(QStringLiteral("was cancelled before it completed")),
             qPrintable(surface.lastFailure()));
    canceller.waitForFinished(10000);
}

// JOB_TIMEOUT 0: the label counts as printed once the queue has taken it, as before.
void TestJobFollow::notFollowedCountsAsPrinted()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    LabelQueue queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"),
                     LabelQueue::Printer::Absent);
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    useAsDefaultPrinter(queue.name());
    PrinterSurface surface;
    surface.setJobTimeoutSetting(QStringLiteral("0"));
    printLabel(surface);
    QCOMPARE(surface.lastFailure(), QString());
    // The job waits in the queue for its printer, which is what following prevents.
    QVERIFY(queue.startPrinter());
    const std::optional<LabelQueue::Job> job = queue.nextJob();
    QVERIFY(job);
    QCOMPARE(job->labels.size(), 1);
}

void TestJobFollow::invalidSettingSendsNothing_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("negative") << QStringLiteral("-1");
    QTest::newRow("fraction") << QStringLiteral("2.5");
    QTest::newRow("unit") << QStringLiteral("10s");
    QTest::newRow("word") << QStringLiteral("ten");
}

void TestJobFollow::invalidSettingSendsNothing()
{
    QFETCH(QString, value);
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    LabelQueue queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    useAsDefaultPrinter(queue.name());
    PrinterSurface surface;
    surface.setJobTimeoutSetting(value);
    QVERIFY_THROWS_EXCEPTION(SurfaceError, printLabel(surface));
    QVERIFY2(surface.lastFailure().contains(QStringLiteral("JOB_TIMEOUT=") + value),
             qPrintable(surface.lastFailure()));
    QVERIFY(!queue.nextJob(1000));
    // A valid value afterwards prints again.
    surface.setJobTimeoutSetting(QStringLiteral("10"));
    printLabel(surface);
    QVERIFY(queue.nextJob());
}

QTEST_MAIN(TestJobFollow)
#include "tst_jobfollow.moc"
