// How long one GetLabel holds its host, with the printer status check switched on, for the
// printers a line meets: one that answers at once, one that paces its answer at 9600 baud
// after a delay, and one that never answers (the longest wait; the label is printed all the
// same and the answer is "OK"). Real time, one label to a PDF file per iteration.

#include "control/Korvel.h"
#include "render/QtSurface.h"
#include "tests/support/ExampleLabel.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/PrinterSim.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{

// The example line with the status check on, its printer line served by the simulator.
struct CheckedLine : kvl::test::ExampleLine {
    kvl::test::PrinterSim printer;

    explicit CheckedLine(const QStringList& printerOptions) : printer(printerOptions)
    {
        QByteArray text = kvl::test::readAll(folder.file(QStringLiteral("info.ini")));
        text.replace("STATUS_CHK=False", "STATUS_CHK=True");
        text.replace("COM1=/dev/ttyS0", "COM1=" + printer.device().toLocal8Bit());
        folder.write(QStringLiteral("info.ini"), text);
    }
};

void runCheckedLabels(benchmark::State& state, const QStringList& printerOptions)
{
    CheckedLine line(printerOptions);
    if (line.printer.device().isEmpty()) {
        state.SkipWithError("the printer simulator did not start");
        return;
    }
    kvl::Korvel control;
    QStringList codes;
    QObject::connect(&control, &kvl::Korvel::OnErrNumber,
                     [&codes](QString& code) { codes << code; });
    control.setPrintingSurface(kvl::render::QtSurface::forPdf(line.folder.file("label.pdf")));
    control.setSetPath(line.folder.path());
    codes.clear(); // the example's scanner device does not exist here: "13"
    double longestMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QString answer = kvl::test::printExampleLabel(control);
        if (answer != QLatin1String("OK") || !codes.isEmpty())
            state.SkipWithError(qPrintable("answer " + answer + " codes " + codes.join(',')));
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        longestMs = std::max(longestMs, took.count());
    }
    state.counters["longest_ms"] = longestMs;
}

void BM_GetLabelPrinterAtOnce(benchmark::State& state)
{
    runCheckedLabels(state, {});
}
BENCHMARK(BM_GetLabelPrinterAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_GetLabelPrinterPaced(benchmark::State& state)
{
    runCheckedLabels(state, {QStringLiteral("--pace"), QStringLiteral("9600"),
                             QStringLiteral("--delay"), QString::number(state.range(0))});
}
BENCHMARK(BM_GetLabelPrinterPaced)
    ->Arg(0)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_GetLabelPrinterSilent(benchmark::State& state)
{
    runCheckedLabels(state, {QStringLiteral("--silent")});
}
BENCHMARK(BM_GetLabelPrinterSilent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
