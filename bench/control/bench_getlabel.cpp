// One whole label request on the example line: database look-up, every info.ini read and the
// rendering, to a PDF file, to a PNG file (300 dpi) and to the recording surface.

#include "control/Korvel.h"
#include "control/Preview.h"
#include "label/LabelHost.h"
#include "label/PrintJob.h"
#include "render/QtSurface.h"
#include "settings/IniFile.h"
#include "settings/IniRequest.h"
#include "tests/support/ExampleLabel.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/RecordingSurface.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

void runLabels(benchmark::State& state, std::unique_ptr<kvl::render::PrintingSurface> surface,
               std::unique_ptr<kvl::render::PrintingSurface> mirror = nullptr)
{
    static kvl::test::ExampleLine line(kvl::test::ExampleLine::Files::Settled);
    kvl::Korvel control;
    int codes = 0;
    QObject::connect(&control, &kvl::Korvel::OnErrNumber, [&codes](QString&) { ++codes; });
    control.setPrintingSurface(std::move(surface));
    control.setLabelMirror(std::move(mirror));
    control.setSetPath(line.folder.path());
    codes = 0;
    for (auto _ : state) {
        if (kvl::test::printExampleLabel(control) != QLatin1String("OK"))
            state.SkipWithError("label not printed");
    }
    state.counters["labels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GetLabelToPdf(benchmark::State& state)
{
    static QTemporaryDir out;
    runLabels(state, kvl::render::QtSurface::forPdf(out.filePath(QStringLiteral("label.pdf"))));
}
BENCHMARK(BM_GetLabelToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GetLabelToPng(benchmark::State& state)
{
    static QTemporaryDir out;
    runLabels(state, kvl::render::QtSurface::forPng(out.filePath(QStringLiteral("label.png"))));
}
BENCHMARK(BM_GetLabelToPng)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// With the station's picture of the label beside it (PNG, 203 dpi, a 6 x 8 in page).
void BM_GetLabelToPngWithPicture(benchmark::State& state)
{
    static QTemporaryDir out;
    runLabels(state, kvl::render::QtSurface::forPng(out.filePath(QStringLiteral("label.png"))),
              kvl::previewSurface(out.filePath(QStringLiteral("picture.png")),
                                  kvl::PreviewFormat::Png, 203.0, QSizeF(152.4, 203.2)));
}
BENCHMARK(BM_GetLabelToPngWithPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GetLabelToRecording(benchmark::State& state)
{
    runLabels(state, std::make_unique<kvl::label::RecordingSurface>());
}
BENCHMARK(BM_GetLabelToRecording)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The label job alone on the example layout, through a host that counts the info.ini reads.
class CountingHost : public kvl::label::LabelHost
{
public:
    explicit CountingHost(QString folder)
        : m_folder(std::move(folder)), m_ini(m_folder + QStringLiteral("/info.ini"))
    {
    }
    // As the control reads a folder whose info.ini has its exact name: one look at the file.
    QString iniValue(const QString& section, const QString& key) override
    {
        ++reads;
        return kvl::settings::requestIniValue(section, key, m_ini);
    }
    QString iniPath() const override { return m_ini; }
    QString folder() const override { return m_folder; }
    // The status check is switched off in the example: one read of STATUS_CHK.
    QString checkPrinter() override
    {
        iniValue(QStringLiteral("PRINTER"), QStringLiteral("STATUS_CHK"));
        return QString();
    }
    void raiseError(const QString& code, const QString&) override { errors << code; }
    long reads = 0;
    QStringList errors;

private:
    QString m_folder;
    QString m_ini;
};

void BM_IniReadsPerLabel(benchmark::State& state)
{
    static kvl::test::ExampleLine line(kvl::test::ExampleLine::Files::Settled);
    CountingHost host(line.folder.path());
    kvl::label::RecordingSurface surface;
    const QStringList fields = {"KM-450M-144H", "450",   "41.2", "10.92",
                                "49.5",         "11.58", "1500", "IEC 61215 / IEC 61730",
                                "24.5"};
    for (auto _ : state) {
        kvl::test::ExampleRequest request;
        kvl::label::PrintLabel(host, surface, fields, request.serial, request.qty, request.glass,
                               request.weight);
    }
    if (!host.errors.isEmpty())
        state.SkipWithError("label job failed");
    state.counters["ini_reads_per_label"] =
        static_cast<double>(host.reads) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IniReadsPerLabel)->Unit(benchmark::kMillisecond);

// The same job as a label request runs it: one version of info.ini taken for the label, and
// every read from it.
void BM_IniReadsPerLabelInRequest(benchmark::State& state)
{
    static kvl::test::ExampleLine line(kvl::test::ExampleLine::Files::Settled);
    CountingHost host(line.folder.path());
    kvl::label::RecordingSurface surface;
    const QStringList fields = {"KM-450M-144H", "450",   "41.2", "10.92",
                                "49.5",         "11.58", "1500", "IEC 61215 / IEC 61730",
                                "24.5"};
    for (auto _ : state) {
        const kvl::settings::IniRequest version(host.iniPath());
        kvl::test::ExampleRequest request;
        kvl::label::PrintLabel(host, surface, fields, request.serial, request.qty, request.glass,
                               request.weight);
    }
    if (!host.errors.isEmpty())
        state.SkipWithError("label job failed");
    state.counters["ini_reads_per_label"] =
        static_cast<double>(host.reads) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IniReadsPerLabelInRequest)->Unit(benchmark::kMillisecond);

} // namespace
