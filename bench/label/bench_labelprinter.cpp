// One label request on the example line, status check off, to a CUPS queue with the ZPL
// label-printer driver whose printer is a listener on the loopback in this process: to the job
// ready to hand over, the hand-over itself, and to the last byte at the printer, for each form
// of the job.

#include "control/Korvel.h"
#include "print/PrinterJob.h"
#include "print/PrinterPage.h"
#include "print/PrinterQueue.h"
#include "print/PrinterSurface.h"
#include "render/QtSurface.h"
#include "tests/support/ExampleLabel.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/LoopbackSocket.h"

#include <QApplication>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

// The network side of a label printer: counts the jobs and notes when each one's last byte
// arrived.
class Listener
{
public:
    Listener()
    {
        // The thread starts in the constructor's body, once every member exists, because serve()
        // uses the mutex, the condition variable and the counters declared after m_thread. With
        // port 0 no thread runs and waitForJob() can only time out.
        if (m_socket.port() != 0)
            m_thread = std::thread([this] { serve(); });
    }
    ~Listener()
    {
        // The flag is set before the join: serve() looks at it between connections, at most about
        // 100 ms apart while idle. The join must end before the members go, since the thread uses
        // them.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int port() const { return m_socket.port(); }

    // Waits for job number count (from 1) and returns when its last byte arrived.
    std::optional<Clock::time_point> waitForJob(int count)
    {
        std::unique_lock lock(m_mutex);
        // The predicate makes a job that arrived before this call count at once, so no
        // notification can be missed. With 3 jobs counted, waiting for job 3 returns immediately
        // and waiting for job 4 blocks up to 20 s.
        if (!m_arrived.wait_for(lock, std::chrono::seconds(20), [&] { return m_jobs >= count; }))
            return std::nullopt;
        // This is the time of the newest job, so it belongs to job number count only while no
        // later job has ended. The benchmarks keep to that by waiting for each job before sending
        // the next.
        return m_lastByte;
    }
    int jobs()
    {
        // The count runs over the whole process, so a benchmark reads it as its starting point
        // instead of assuming 0; earlier benchmarks have already sent jobs to the same listener.
        std::lock_guard lock(m_mutex);
        return m_jobs;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd pfd{m_socket.descriptor(), POLLIN, 0};
            // The timeout lets the loop come back to m_stop when nobody connects; a failed poll
            // takes the same way.
            if (::poll(&pfd, 1, 100) <= 0)
                continue;
            const int connection = ::accept4(m_socket.descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            char buffer[65536];
            Clock::time_point last = Clock::now();
            ssize_t n;
            // One connection is one job, and its end is the sender closing it. The time is taken
            // again after each read that brought data, so the final read, which returns 0, does
            // not move it.
            while ((n = ::read(connection, buffer, sizeof buffer)) > 0)
                last = Clock::now();
            ::close(connection);
            // The lock is taken only once the connection is done, so waiting threads are not held
            // up by the transfer, and the count and its time change together.
            std::lock_guard lock(m_mutex);
            ++m_jobs;
            m_lastByte = last;
            m_arrived.notify_all();
        }
    }

    kvl::test::LoopbackSocket m_socket;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    int m_jobs = 0;
    Clock::time_point m_lastByte;
};

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started gives an empty string, which the search for a driver then
    // sees as no match.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A ZPL queue of this process at 203 dpi on 100 x 130 mm labels, the process's default
// printer; deleted at the end.
struct LabelQueue {
    // Declared first so that its port is known when the constructor names it to lpadmin. It is
    // also destroyed after the destructor's body, so the listener still runs while the queue is
    // being deleted.
    Listener printer;
    // The process number keeps the queues of two simultaneous runs apart.
    QString name = QStringLiteral("kvlbench-%1").arg(QCoreApplication::applicationPid());
    bool ready = false;
    LabelQueue()
    {
        QString model;
        for (const QString& line : run(QStringLiteral("lpinfo"), {"-m"}).split('\n')) {
            // The model is the line's first word: "x/y.ppd Some ZPL printer" gives "x/y.ppd". The
            // loop does not stop at a match, so the last matching line wins.
            if (line.contains(QStringLiteral("ZPL"), Qt::CaseInsensitive))
                model = line.section(' ', 0, 0);
        }
        if (model.isEmpty() || printer.port() == 0)
            return;
        QProcess lpadmin;
        // The -E after -p enables the queue and lets it accept jobs; placed before -p it would ask
        // for encryption instead. The socket URI makes CUPS send each job as raw bytes over TCP to
        // the listener.
        lpadmin.start(QStringLiteral("lpadmin"),
                      {"-p", name, "-E", "-v",
                       QStringLiteral("socket://127.0.0.1:%1").arg(printer.port()), "-m", model,
                       "-o", "PageSize=Custom.100x130mm", "-o", "Resolution=203dpi"});
        ready = lpadmin.waitForFinished(30000) && lpadmin.exitCode() == 0;
        // CUPS takes its default destination from LPDEST before PRINTER, so LPDEST has to go for
        // this queue to be the default. Both changes hold for this process only.
        qputenv("PRINTER", name.toUtf8());
        qunsetenv("LPDEST");
    }
    ~LabelQueue() { run(QStringLiteral("lpadmin"), {"-x", name}); }
};

std::unique_ptr<LabelQueue> g_queue;

LabelQueue& labelQueue()
{
    // The queue is made at the first call and shared by all benchmarks. A failed set-up is kept
    // too, so later benchmarks see ready false without running lpadmin again.
    if (!g_queue)
        g_queue = std::make_unique<LabelQueue>();
    return *g_queue;
}

const kvl::test::ExampleLine& exampleLine()
{
    static const kvl::test::ExampleLine line(kvl::test::ExampleLine::Files::Settled);
    return line;
}

// GetLabel to the job ready to hand over: everything but the hand-over to the print system.
void BM_GetLabelToJobReady(benchmark::State& state)
{
    if (!labelQueue().ready) {
        state.SkipWithError("no ZPL queue (needs root and a running CUPS scheduler)");
        return;
    }
    kvl::Korvel control;
    auto surface = kvl::print::PrinterSurface::forDefaultPrinter();
    qsizetype bytes = 0;
    // This replaces the hand-over, so no job reaches the queue here; the queue is still needed as
    // the default printer. The hook has to be set before the surface is moved into control.
    surface->setHandOver([&bytes](const QString&, const kvl::print::PrinterJob& job,
                                  const QString&) { bytes = job.data.size(); });
    control.setPrintingSurface(std::move(surface));
    control.setSetPath(exampleLine().folder.path());
    for (auto _ : state) {
        if (kvl::test::printExampleLabel(control) != QLatin1String("OK"))
            state.SkipWithError("label not printed");
    }
    state.counters["job bytes"] = double(bytes);
}

// Finding the default queue and its page (driver description and saved options), which every
// job does.
void BM_DefaultPrinterPage(benchmark::State& state)
{
    if (!labelQueue().ready) {
        state.SkipWithError("no ZPL queue (needs root and a running CUPS scheduler)");
        return;
    }
    for (auto _ : state) {
        const std::optional<kvl::print::QueueState> queue = kvl::print::defaultQueue();
        if (!queue) {
            state.SkipWithError("no default printer");
            break;
        }
        // DoNotOptimize keeps the compiler from dropping a result that nothing reads.
        benchmark::DoNotOptimize(kvl::print::printerPage(queue->name));
    }
}

// The hand-over alone: from a ready raster job to the scheduler's acceptance of it.
void BM_HandOverToQueue(benchmark::State& state)
{
    LabelQueue& queue = labelQueue();
    if (!queue.ready) {
        state.SkipWithError("no ZPL queue (needs root and a running CUPS scheduler)");
        return;
    }
    kvl::Korvel control;
    auto surface = kvl::print::PrinterSurface::forDefaultPrinter();
    std::optional<kvl::print::PrinterJob> ready;
    // One label is printed before the timing starts, and the hook keeps a copy of its job. The
    // loop submits that same job each time, so rendering is not in the measured time. An empty
    // ready afterwards means the hook was never called.
    surface->setHandOver([&ready](const QString&, const kvl::print::PrinterJob& job,
                                  const QString&) { ready = job; });
    control.setPrintingSurface(std::move(surface));
    control.setSetPath(exampleLine().folder.path());
    if (kvl::test::printExampleLabel(control) != QLatin1String("OK") || !ready) {
        state.SkipWithError("label not printed");
        return;
    }
    int jobs = queue.printer.jobs();
    for (auto _ : state) {
        try {
            kvl::print::submitPrinterJob(queue.name, *ready, QStringLiteral("bench"));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        // Waiting for the printer is kept out of the time, but each job must arrive before the
        // next is submitted, or jobs would pile up in the queue and disturb the next measurement.
        // Starting from 2 jobs, the first pass waits for number 3.
        state.PauseTiming();
        if (!queue.printer.waitForJob(++jobs))
            state.SkipWithError("the printer received no job");
        state.ResumeTiming();
    }
}

// GetLabel to its answer "OK": the job rendered, handed over and accepted by the scheduler.
void BM_GetLabelToJobAccepted(benchmark::State& state)
{
    LabelQueue& queue = labelQueue();
    if (!queue.ready) {
        state.SkipWithError("no ZPL queue (needs root and a running CUPS scheduler)");
        return;
    }
    kvl::Korvel control;
    // No hook is set here, so the surface does its own hand-over and the job goes to the real
    // queue.
    control.setPrintingSurface(kvl::print::PrinterSurface::forDefaultPrinter());
    control.setSetPath(exampleLine().folder.path());
    int jobs = queue.printer.jobs();
    for (auto _ : state) {
        if (kvl::test::printExampleLabel(control) != QLatin1String("OK")) {
            state.SkipWithError("label not printed");
            break;
        }
        // The clock stops once the label call has answered; the transfer to the printer is only
        // waited for, so that the next pass finds it finished.
        state.PauseTiming();
        if (!queue.printer.waitForJob(++jobs))
            state.SkipWithError("the printer received no job");
        state.ResumeTiming();
    }
}

// GetLabel to the last byte of the job at the printer.
void getLabelToLastByte(benchmark::State& state, kvl::print::PrinterSurface::PrinterForm form)
{
    LabelQueue& queue = labelQueue();
    if (!queue.ready) {
        state.SkipWithError("no ZPL queue (needs root and a running CUPS scheduler)");
        return;
    }
    kvl::Korvel control;
    auto surface = kvl::print::PrinterSurface::forDefaultPrinter();
    surface->setPrinterForm(form);
    control.setPrintingSurface(std::move(surface));
    control.setSetPath(exampleLine().folder.path());
    int jobs = queue.printer.jobs();
    for (auto _ : state) {
        // The listener stamps its bytes with the same steady clock, so the two times can be
        // subtracted although different threads took them.
        const Clock::time_point start = Clock::now();
        if (kvl::test::printExampleLabel(control) != QLatin1String("OK")) {
            state.SkipWithError("label not printed");
            break;
        }
        const std::optional<Clock::time_point> last = queue.printer.waitForJob(++jobs);
        if (!last) {
            state.SkipWithError("the printer received no job");
            break;
        }
        // The end is the listener's own time, so the delay in waking this thread is not counted.
        // The value is used only because both callers are registered with UseManualTime.
        state.SetIterationTime(std::chrono::duration<double>(*last - start).count());
    }
}

void BM_GetLabelToLastByte_Raster(benchmark::State& state)
{
    getLabelToLastByte(state, kvl::print::PrinterSurface::PrinterForm::Fastest);
}

void BM_GetLabelToLastByte_Pdf(benchmark::State& state)
{
    getLabelToLastByte(state, kvl::print::PrinterSurface::PrinterForm::Pdf);
}

} // namespace

BENCHMARK(BM_DefaultPrinterPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetLabelToJobReady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandOverToQueue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetLabelToJobAccepted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetLabelToLastByte_Raster)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_GetLabelToLastByte_Pdf)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first; it lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The queue is deleted here, while the application object still exists; left to the global's
    // destructor, lpadmin would run after main had returned.
    g_queue.reset();
    return 0;
}
