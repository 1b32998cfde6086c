// One whole label request on the example line: database look-up, every info.ini read and the
// rendering, to a PDF file and to the recording surface.

#include "Korvel.h"
#include "ModelFile.h"
#include "QtSurface.h"
#include "RecordingSurface.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

struct ExampleLine {
    QTemporaryDir dir;
    ExampleLine()
    {
        const QDir examples(QStringLiteral(KVL_EXAMPLES "/line1"));
        for (const QString& name : examples.entryList(QDir::Files))
            QFile::copy(examples.filePath(name), dir.filePath(name));
        kvl::database::createModelDatabase(dir.path());
        kvl::database::importModels(dir.path(), QStringLiteral(KVL_EXAMPLES "/models.csv"));
    }
};

void runLabels(benchmark::State& state, std::unique_ptr<kvl::label::PrintingSurface> surface)
{
    static ExampleLine line;
    kvl::Korvel control;
    int codes = 0;
    QObject::connect(&control, &kvl::Korvel::OnErrNumber, [&codes](QString&) { ++codes; });
    control.setPrintingSurface(std::move(surface));
    control.setSetPath(line.dir.path());
    codes = 0;
    for (auto _ : state) {
        QString model = QStringLiteral("KM-450M-144H");
        QString serial = QStringLiteral("KM450M2612000123");
        QString glass = QStringLiteral("GL2612A0001;GL2612B0002;");
        QString weight = QStringLiteral("24.5");
        qint16 qty = 1;
        const QString answer = control.GetLabel(model, serial, qty, glass, weight);
        if (answer != QLatin1String("OK"))
            state.SkipWithError("label not printed");
    }
    state.counters["labels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GetLabelToPdf(benchmark::State& state)
{
    static QTemporaryDir out;
    runLabels(state, kvl::label::QtSurface::forPdf(out.filePath(QStringLiteral("label.pdf"))));
}
BENCHMARK(BM_GetLabelToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GetLabelToRecording(benchmark::State& state)
{
    runLabels(state, std::make_unique<kvl::label::RecordingSurface>());
}
BENCHMARK(BM_GetLabelToRecording)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
