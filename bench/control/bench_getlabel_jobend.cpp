// What following the job to its end adds to a label on a healthy socket queue (CUPS' ZPL
// driver, the virtual printer behind it): GetLabel from its start to its answer with
// JOB_TIMEOUT 10 (the answer waits for the job to be completed) and 0 (it does not), and the
// hand-over to completion at several polling intervals. Real time, one label per iteration;
// before each label the printer has received the previous one, so every label meets an idle
// queue. Needs a running scheduler and the right to add queues (root).

#include "control/Korvel.h"
#include "print/JobFollow.h"
#include "print/PrinterJob.h"
#include "print/PrinterSurface.h"
#include "tests/support/ExampleLabel.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/LabelQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

kvl::test::LabelQueue& labelQueue()
{
    static kvl::test::LabelQueue queue(kvl::test::LabelQueue::Driver::Zpl, 203,
                                       QStringLiteral("Custom.100x130mm"));
    return queue;
}

void reportMedian(benchmark::State& state, std::vector<double> ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["min_ms"] = ms.front();
    state.counters["max_ms"] = ms.back();
}

void BM_GetLabelOnSocketQueue(benchmark::State& state)
{
    kvl::test::LabelQueue& queue = labelQueue();
    if (!queue.problem().isEmpty()) {
        state.SkipWithError(qPrintable(queue.problem()));
        return;
    }
    kvl::test::useAsDefaultPrinter(queue.name());
    kvl::test::ExampleLine line(kvl::test::ExampleLine::Files::Settled);
    QByteArray ini = kvl::test::readAll(line.folder.file(QStringLiteral("info.ini")));
    ini.replace("[PRINTER]\n",
                "[PRINTER]\nJOB_TIMEOUT=" + QByteArray::number(state.range(0)) + "\n");
    line.folder.write(QStringLiteral("info.ini"), ini);

    kvl::Korvel control;
    control.setSetPath(line.folder.path());
    std::vector<double> ms;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const QString answer = kvl::test::printExampleLabel(control);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        if (answer != QLatin1String("OK") || !queue.nextJob()) {
            state.SkipWithError("label not printed");
            break;
        }
        state.ResumeTiming();
    }
    reportMedian(state, ms);
}
BENCHMARK(BM_GetLabelOnSocketQueue)
    ->ArgName("JOB_TIMEOUT")
    ->Arg(0)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

// One small label from its end on the surface to the job completed, polled at the interval.
void BM_FollowAtInterval(benchmark::State& state)
{
    kvl::test::LabelQueue& queue = labelQueue();
    if (!queue.problem().isEmpty()) {
        state.SkipWithError(qPrintable(queue.problem()));
        return;
    }
    kvl::test::useAsDefaultPrinter(queue.name());
    const std::chrono::milliseconds interval(state.range(0));
    int jobId = 0;
    kvl::print::PrinterSurface surface;
    surface.setHandOver(
        [&jobId](const QString& name, const kvl::print::PrinterJob& job, const QString& title) {
            jobId = kvl::print::submitPrinterJob(name, job, title);
        });
    std::vector<double> ms;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        surface.BeginDocument();
        surface.setFontName(QStringLiteral("DejaVu Sans"));
        surface.PrintText(QStringLiteral("KM450M2612000123"));
        surface.EndDocument();
        const kvl::print::JobEnd end =
            kvl::print::followJob(nullptr, jobId, std::chrono::seconds(10), interval);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        if (end.state != kvl::print::JobEnd::State::Completed || !queue.nextJob()) {
            state.SkipWithError("label not printed");
            break;
        }
        state.ResumeTiming();
    }
    reportMedian(state, ms);
}
BENCHMARK(BM_FollowAtInterval)
    ->ArgName("interval_ms")
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

} // namespace
