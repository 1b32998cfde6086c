// Importing a models file into the line's model file: with the unique index on Model every
// duplicate test is an index look-up and the time grows with the number of models; a file made
// before the index reads the whole table for every model.

#include "modeltools/ModelFile.h"
#include "tests/support/MasterTable.h"
#include "tests/support/ModelRows.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

QString modelsFile(QTemporaryDir& dir, int models)
{
    const QString path = dir.filePath(QStringLiteral("models-%1.csv").arg(models));
    if (QFile::exists(path))
        return path;
    QByteArray csv = kvl::test::csvHeader();
    for (int i = 0; i < models; ++i)
        csv += "KM-" + QByteArray::number(i) +
               "M-144H,450,41.2,10.92,49.5,11.58,1500,"
               "Mono PERC half-cell,24.5\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(csv);
    return path;
}

void importInto(benchmark::State& state, bool withIndex)
{
    static QTemporaryDir sources;
    const int models = int(state.range(0));
    const QString csv = modelsFile(sources, models);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir line;
        kvl::modeltools::createModelDatabase(line.path());
        if (!withIndex)
            kvl::test::dropModelIndex(kvl::modelDatabasePath(line.path()));
        state.ResumeTiming();
        if (kvl::modeltools::importModels(line.path(), csv) != models)
            state.SkipWithError("models missing");
    }
    state.SetComplexityN(models);
    state.counters["models/s"] = benchmark::Counter(double(models) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_ImportWithIndex(benchmark::State& state)
{
    importInto(state, true);
}
BENCHMARK(BM_ImportWithIndex)
    ->RangeMultiplier(4)
    ->Range(2000, 128000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ImportIntoFileWithoutIndex(benchmark::State& state)
{
    importInto(state, false);
}
BENCHMARK(BM_ImportIntoFileWithoutIndex)
    ->RangeMultiplier(2)
    ->Range(2000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
