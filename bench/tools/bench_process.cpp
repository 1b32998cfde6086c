// Labels in new processes: the whole `kvllabel print` run to a PDF file, the command line's
// start and end alone, and inside a new process the first and second label of a new control,
// with and without prepareLabel before the first (as a host and as `kvllabel print` do), to a
// PDF file and to the default printer (up to the job ready to hand over; nothing is sent).

#include "control/Korvel.h"
#include "print/PrinterJob.h"
#include "print/PrinterPage.h"
#include "print/PrinterSurface.h"
#include "render/QtSurface.h"
#include "tests/support/ExampleLabel.h"
#include "tests/support/ExampleLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

std::string g_self;

const kvl::test::ExampleLine& line()
{
    static const kvl::test::ExampleLine example(kvl::test::ExampleLine::Files::Settled);
    return example;
}

// Runs a program to its end with its output on /dev/null; its exit status, or -1.
int run(const std::vector<std::string>& args, int stdoutFd = -1)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The command a line engineer types for a preview of one label.
void BM_PrintProcessToPdf(benchmark::State& state)
{
    static QTemporaryDir out;
    const std::string folder = QFile::encodeName(line().folder.path()).toStdString();
    const std::string pdf =
        QFile::encodeName(out.filePath(QStringLiteral("label.pdf"))).toStdString();
    const kvl::test::ExampleRequest request;
    const std::vector<std::string> args = {KVL_CLI,    "print",
                                           folder,     request.model.toStdString(),
                                           "--serial", request.serial.toStdString(),
                                           "--glass",  request.glass.toStdString(),
                                           "--weight", request.weight.toStdString(),
                                           "--output", pdf};
    for (auto _ : state) {
        if (run(args) != 0) {
            state.SkipWithError("kvllabel print failed");
            break;
        }
    }
}
BENCHMARK(BM_PrintProcessToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// What every command pays: the program started, its application made and the program ended,
// here for the usage text.
void BM_ProcessStartAndEnd(benchmark::State& state)
{
    for (auto _ : state) {
        if (run({KVL_CLI}) != 2) {
            state.SkipWithError("kvllabel without arguments did not print its usage");
            break;
        }
    }
}
BENCHMARK(BM_ProcessStartAndEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// One new process per iteration: the time of its first label; the set-up (control, surface
// and folder), prepareLabel and the second label as counters. Arguments: prepareLabel before
// the first label (1) or not (0); to a PDF file (0) or to the default printer (1).
void BM_FirstLabelInNewProcess(benchmark::State& state)
{
    const bool prepared = state.range(0) == 1;
    const bool printer = state.range(1) == 1;
    if (printer && !kvl::print::defaultPrinterDpi()) {
        state.SkipWithError("no default printer with a driver (PRINTER=QUEUE to choose one)");
        return;
    }
    double totals[3] = {0, 0, 0};
    for (auto _ : state) {
        FILE* report = std::tmpfile();
        if (!report ||
            run({g_self, "--child", QFile::encodeName(line().folder.path()).toStdString(),
                 prepared ? "prepared" : "unprepared", printer ? "printer" : "pdf"},
                fileno(report)) != 0) {
            state.SkipWithError("child failed");
            break;
        }
        std::rewind(report);
        double setUp = 0;
        double prepare = 0;
        double first = 0;
        double second = 0;
        if (std::fscanf(report, "%lf %lf %lf %lf", &setUp, &prepare, &first, &second) != 4) {
            state.SkipWithError("no report from the child");
            break;
        }
        std::fclose(report);
        state.SetIterationTime(first / 1000.0);
        totals[0] += setUp;
        totals[1] += prepare;
        totals[2] += second;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["set_up_ms"] = totals[0] / n;
    state.counters["prepare_ms"] = totals[1] / n;
    state.counters["second_label_ms"] = totals[2] / n;
}
BENCHMARK(BM_FirstLabelInNewProcess)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

// In the child: milliseconds for the set-up, for prepareLabel, for the first label and for the
// second, on one line of standard output.
int child(int argc, char** argv, const char* folder, bool prepared, bool printer)
{
    QApplication app(argc, argv);
    QTemporaryDir out;
    QElapsedTimer timer;
    timer.start();
    kvl::Korvel control;
    if (printer) {
        auto surface = kvl::print::PrinterSurface::forDefaultPrinter();
        surface->setHandOver([](const QString&, const kvl::print::PrinterJob&, const QString&) {});
        control.setPrintingSurface(std::move(surface));
    } else {
        control.setPrintingSurface(kvl::render::QtSurface::forPdf(out.filePath("label.pdf")));
    }
    control.setSetPath(QFile::decodeName(folder));
    const double setUp = timer.nsecsElapsed() / 1e6;
    timer.restart();
    if (prepared)
        control.prepareLabel();
    const double prepare = timer.nsecsElapsed() / 1e6;
    double times[2] = {0, 0};
    for (double& t : times) {
        timer.restart();
        if (kvl::test::printExampleLabel(control) != QLatin1String("OK"))
            return 1;
        t = timer.nsecsElapsed() / 1e6;
    }
    std::printf("%f %f %f %f\n", setUp, prepare, times[0], times[1]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::string(argv[1]) == "--child")
        return child(argc, argv, argv[2], std::string(argv[3]) == "prepared",
                     std::string(argv[4]) == "printer");
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    g_self = self;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
