// What a label says when the print system is not there to print it: a scheduler that does not
// answer, a destination that does not exist, no destination at all. Each within the bound of
// the talk with the scheduler.

#include "print/PrinterPage.h"
#include "print/Scheduler.h"
#include "render/PrintingSurface.h"
#include "tests/print/PrintFixtures.h"
#include "tests/support/LabelQueue.h"
#include "tests/support/LoopbackSocket.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cups/cups.h>

#include <memory>

using kvl::render::SurfaceError;

// The tests steer the print system through CUPS_SERVER, PRINTER, LPDEST and the saved lpoptions.
// All of these hold for the whole process, so what one row sets would reach the next unless
// cleanup() took it back.
class TestScheduler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void labelSaysWhyNoQueue_data();
    void labelSaysWhyNoQueue();
    void anExistingQueueIsFound();
    void descriptionOverTheNetworkFetchedWhenNewer();

private:
    std::unique_ptr<kvl::test::UserOptions> m_options;
    bool m_ready = false;
};

void TestScheduler::initTestCase()
{
    // Before the first call of the print system, which takes HOME once.
    m_options = std::make_unique<kvl::test::UserOptions>();
    QVERIFY(m_options->valid());
    m_ready = kvl::test::LabelQueue::available();
}

// QtTest calls this after each test function and after each data row, also when a check failed
// half-way, so the tests need not reset anything at their end.
void TestScheduler::cleanup()
{
    qunsetenv("CUPS_SERVER");
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    m_options->write({});
    // Comes after CUPS_SERVER is removed: libcups keeps the server it has once taken, and nullptr
    // makes it choose again.
    cupsSetServer(nullptr);
}

void TestScheduler::labelSaysWhyNoQueue_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("lpdest");
    QTest::addColumn<QString>("lpoptions");
    // The reason is compared as the beginning of the message. For the loopback rows it stops at
    // the colon, as the port is known only when the socket exists.
    QTest::addColumn<QString>("reason");
    // "hung" and "closed" stand for a loopback port that accepts and never answers, and one
    // that nobody listens on; "" is the machine's scheduler.
    QTest::newRow("scheduler accepts and never answers")
        << "hung"
        << ""
        << ""
        << ""
        << "the print system does not answer (127.0.0.1:";
    // PRINTER names a queue, but nobody can be asked about it, so the message has to blame the
    // scheduler and not the queue.
    QTest::newRow("hung, with a PRINTER") << "hung"
                                          << "kvl-line1"
                                          << ""
                                          << ""
                                          << "the print system does not answer (127.0.0.1:";
    QTest::newRow("scheduler port closed") << "closed"
                                           << "kvl-line1"
                                           << ""
                                           << ""
                                           << "the print system does not answer (127.0.0.1:";
    // A server name that begins with a slash is the path of a domain socket; the message has to
    // repeat it in full.
    QTest::newRow("no scheduler behind the socket")
        << "/nonexistent/kvl/cups.sock"
        << ""
        << ""
        << ""
        << "the print system does not answer (/nonexistent/kvl/cups.sock)";
    QTest::newRow("misspelt PRINTER") << ""
                                      << "kvl-no-such-queue"
                                      << ""
                                      << ""
                                      << "no print queue named kvl-no-such-queue";
    QTest::newRow("misspelt LPDEST") << ""
                                     << ""
                                     << "kvl-no-such-dest"
                                     << ""
                                     << "no print queue named kvl-no-such-dest";
    // LPDEST wins over PRINTER. The part after the slash is an instance and not part of the
    // queue's name, so kvl-lpdest/inst is reported as kvl-lpdest.
    QTest::newRow("LPDEST before PRINTER") << ""
                                           << "kvl-printer"
                                           << "kvl-lpdest/inst"
                                           << ""
                                           << "no print queue named kvl-lpdest";
    QTest::newRow("lpoptions names a missing default") << ""
                                                       << ""
                                                       << ""
                                                       << "Default kvl-saved-queue"
                                                       << "no print queue named kvl-saved-queue";
    // The value "lp" counts as no choice, so the Default line in lpoptions decides, as if PRINTER
    // were not set.
    QTest::newRow("PRINTER lp leaves the choice to lpoptions")
        << ""
        << "lp"
        << ""
        << "Default kvl-saved-queue"
        << "no print queue named kvl-saved-queue";
    QTest::newRow("no destination anywhere") << ""
                                             << ""
                                             << ""
                                             << ""
                                             << "no default printer";
}

void TestScheduler::labelSaysWhyNoQueue()
{
    QFETCH(QString, server);
    QFETCH(QString, printer);
    QFETCH(QString, lpdest);
    QFETCH(QString, lpoptions);
    QFETCH(QString, reason);
    // Only rows without a server of their own need the scheduler of the machine; the others also
    // run where there is none.
    if (server.isEmpty())
        KVL_REQUIRE_LABEL_QUEUES(m_ready);

    // Declared outside the block below so that the socket lives until the test ends. Closed
    // earlier, the hung port would refuse connections and no longer be hung.
    std::unique_ptr<kvl::test::LoopbackSocket> socket;
    if (server == QLatin1String("hung") || server == QLatin1String("closed")) {
        socket = std::make_unique<kvl::test::LoopbackSocket>(server == QLatin1String("hung"));
        // Replaces the word from the table, so "hung" and "closed" never get into CUPS_SERVER.
        server = socket->address();
    }
    if (!server.isEmpty())
        qputenv("CUPS_SERVER", server.toUtf8());
    if (!printer.isEmpty())
        qputenv("PRINTER", printer.toUtf8());
    if (!lpdest.isEmpty())
        qputenv("LPDEST", lpdest.toUtf8());
    // Written also when there is nothing to save, and then as an empty list, not as a list with
    // one empty line.
    QVERIFY(m_options->write(lpoptions.isEmpty() ? QStringList() : QStringList{lpoptions}));
    cupsSetServer(nullptr); // the print system reads CUPS_SERVER again

    QElapsedTimer clock;
    // Started after the set-up, so that only drawing and sending the label count.
    clock.start();
    try {
        kvl::test::printSmallLabel(1, kvl::test::uniqueTitle(QStringLiteral("sched")));
        QFAIL("a label without its queue counted as printed");
    } catch (const SurfaceError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).startsWith(reason), error.what());
    }
    // The limit below is the bound of the talk with the scheduler plus 2 s for the work around it.
    const qint64 elapsed = clock.elapsed();
    qInfo("gave up after %lld ms", elapsed);
    // Well within the minute that libcups waits by itself.
    QVERIFY2(elapsed < kvl::print::SchedulerBoundMs + 2000, qPrintable(QString::number(elapsed)));
}

// The same connection finds a real queue afterwards: a failed scheduler leaves nothing behind.
void TestScheduler::anExistingQueueIsFound()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    {
        // The inner block ends the life of this socket before the real queue is used.
        kvl::test::LoopbackSocket hung(true);
        qputenv("CUPS_SERVER", hung.address().toUtf8());
        cupsSetServer(nullptr);
        QVERIFY_THROWS_EXCEPTION(SurfaceError, kvl::test::printSmallLabel(1, QStringLiteral("x")));
        // Both steps are needed: removing the variable alone would leave libcups with the address
        // of the hung socket.
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    kvl::test::LabelQueue queue(kvl::test::LabelQueue::Driver::Zpl, 203,
                                QStringLiteral("w288h432"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    kvl::test::useAsDefaultPrinter(queue.name());
    // The second label shows that the first one left the connection usable.
    for (int label = 0; label < 2; ++label) {
        kvl::test::printSmallLabel(1, kvl::test::uniqueTitle(QStringLiteral("found")));
        QVERIFY2(queue.nextJob(), "the printer received no job");
    }
}

// A scheduler reached over the network sends a queue's description once; later jobs use the
// copy until the scheduler has a newer one.
void TestScheduler::descriptionOverTheNetworkFetchedWhenNewer()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    using kvl::print::printerDescriptionReads;
    using kvl::print::printerPage;
    kvl::test::LabelQueue queue(kvl::test::LabelQueue::Driver::Zpl, 203,
                                QStringLiteral("w288h432"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    // An address with a port in place of the domain socket makes the scheduler of this machine one
    // that is reached over the network.
    qputenv("CUPS_SERVER", "127.0.0.1:631");
    cupsSetServer(nullptr);
    QCOMPARE(printerPage(queue.name()).dpiX, 203.0);
    // Older than the racy window of the copy: parsed once more at most, then kept.
    QThread::msleep(2100);
    // This call may still parse the description, so the counter is read only after it.
    QCOMPARE(printerPage(queue.name()).dpiX, 203.0);
    const qint64 reads = printerDescriptionReads();
    QCOMPARE(printerPage(queue.name()).dpiX, 203.0);
    QCOMPARE(printerPage(queue.name()).dpiX, 203.0);
    // Two more calls without a further read show that both were answered from the copy.
    QCOMPARE(printerDescriptionReads(), reads);

    // The scheduler's own file of this queue is edited in place, so the test needs the right to
    // write in that folder.
    QFile ppd(QStringLiteral("/etc/cups/ppd/%1.ppd").arg(queue.name()));
    QVERIFY(ppd.open(QIODevice::ReadOnly));
    QByteArray bytes = ppd.readAll();
    ppd.close();
    const QByteArray before = "*DefaultResolution: 203dpi";
    // Without this text the replacement would change nothing, and the last comparison would fail
    // without showing the cause.
    QVERIFY(bytes.contains(before));
    bytes.replace(before, "*DefaultResolution: 300dpi");
    QVERIFY(ppd.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(ppd.write(bytes), bytes.size());
    // Closing writes out what QFile still buffers; the call below has to find the whole file.
    ppd.close();
    // 300 appears only in the edited file, so this value shows that the older copy was replaced.
    QCOMPARE(printerPage(queue.name()).dpiX, 300.0);
}

QTEST_MAIN(TestScheduler)
#include "tst_scheduler.moc"
