// Scanner and printer waits on real pseudo-terminals:
//   BM_ScanLatency: from the last byte of a scan on the wire to the end of collectScan.
//   BM_StatusCheck: one status check against the printer simulator answering at 9600 baud.
//   BM_SilentCheckCpu / BM_EmptyScanCpu: processor time (user + system) of a wait that runs
//   its full count of reads, against its wall time.

#include "StatusReply.h"
#include "serial/PrinterCheck.h"
#include "serial/QtSerialPort.h"
#include "serial/ScannerInput.h"
#include "tests/support/PrinterSim.h"
#include "tests/support/Pty.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

using namespace kvl::serial;
using kvl::test::Pty;

namespace
{

using Keys = QHash<QString, QString>;

double processorSeconds()
{
    struct rusage usage {
    };
    // RUSAGE_SELF covers all threads of the process, so a helper thread's work counts too. A time
    // of 1 s and 250000 us becomes 1.25.
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_ScanLatency(benchmark::State& state)
{
    const int baud = static_cast<int>(state.range(0));
    Pty pty;
    // The port number is ignored: whichever one is asked for, the pseudo-terminal's slave side is
    // opened.
    QtSerialPort port([&pty](int) { return pty.slavePath(); });
    port.setPortOpen(true);
    const QByteArray scan("MODULE-2024-000123\r\n");
    double total = 0;
    for (auto _ : state) {
        pty.sendPaced(scan, Pty::Pacing{baud, 0});
        const QString text = collectScan(port);
        // The end is taken before waitSent(), so that waiting for the sender does not add to the
        // latency. lastByteSent() is read only after that wait, when the whole scan is out.
        const auto end = Pty::Clock::now();
        pty.waitSent();
        if (text.toLatin1() != scan) {
            state.SkipWithError("scan not collected whole");
            break;
        }
        const double latency = std::chrono::duration<double>(end - pty.lastByteSent()).count();
        total += latency;
        state.SetIterationTime(latency);
    }
    // The mean in microseconds: 20 passes adding up to 0.04 s give 2000.
    state.counters["latency_us"] = benchmark::Counter(total * 1e6 / double(state.iterations()));
}
BENCHMARK(BM_ScanLatency)->Arg(0)->Arg(9600)->Arg(1200)->UseManualTime()->Iterations(20);

void BM_StatusCheck(benchmark::State& state)
{
    // The simulator is started once, outside the loop, and always with the same options, which is
    // why each check is expected to give the same result, "5".
    const kvl::test::PrinterSim sim(
        {QStringLiteral("--pace"), QStringLiteral("9600"), QStringLiteral("--paper-out")});
    const QString device = sim.device();
    if (device.isEmpty()) {
        state.SkipWithError("printer simulator did not start");
        return;
    }
    QtSerialPort port([&device](int) { return device; });
    const Keys keys{{"STATUS_CHK", "True"}, {"PORT", "COM1"},  {"BAUD", "9600"},
                    {"PARITY", "N"},        {"DATABITS", "8"}, {"STOPBITS", "1"}};
    // A key missing from the table gives an empty string.
    const auto key = [&keys](const QString& k) { return keys.value(k); };
    for (auto _ : state) {
        if (runPrinterCheck(port, key) != QLatin1String("5")) {
            state.SkipWithError("unexpected check result");
            break;
        }
    }
}
BENCHMARK(BM_StatusCheck)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Wall and processor time of one wait, and the share of a core it keeps busy.
template <typename Wait> void measureProcessorTime(benchmark::State& state, Wait wait)
{
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        // The wall timer starts before the first processor reading and is read after the second,
        // so the wall time encloses the processor time measured.
        timer.start();
        const double before = processorSeconds();
        wait();
        cpu += processorSeconds() - before;
        wall += timer.nsecsElapsed() / 1e9;
    }
    const double n = double(state.iterations());
    state.counters["wall_s"] = wall / n;
    state.counters["cpu_s"] = cpu / n;
    // Both sums cover the same passes, so no division by n is needed: 0.02 s of processor time
    // over 2 s of waiting is a share of 0.01.
    state.counters["cpu_share"] = cpu / wall;
}

void BM_SilentCheckCpu(benchmark::State& state)
{
    Pty pty; // a printer that never answers
    QtSerialPort port([&pty](int) { return pty.slavePath(); });
    const Keys keys{{"STATUS_CHK", "True"}, {"PORT", "COM1"},  {"BAUD", "9600"},
                    {"PARITY", "N"},        {"DATABITS", "8"}, {"STOPBITS", "1"}};
    const auto key = [&keys](const QString& k) { return keys.value(k); };
    // The result is dropped, since only the cost of the wait counts here.
    measureProcessorTime(state, [&] { runPrinterCheck(port, key); });
}
BENCHMARK(BM_SilentCheckCpu)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_EmptyScanCpu(benchmark::State& state)
{
    Pty pty;
    QtSerialPort port([&pty](int) { return pty.slavePath(); });
    // Opened once before the measurement, so that the passes hold only the wait for a scan that
    // never comes.
    port.setPortOpen(true);
    measureProcessorTime(state, [&] { collectScan(port); });
}
BENCHMARK(BM_EmptyScanCpu)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize() has taken out the options it knows, so whatever is left is unknown and ends the
    // run before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
