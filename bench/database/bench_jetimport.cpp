// Rows per second of bringing an old line's Access (Jet) models over: the reader alone on
// every table of a real Jet 3 file, the whole import into a fresh model database, and the
// conversion of a folder's Jet database in place (read, write, check, rename).

#include "common/FolderFiles.h"
#include "modeltools/JetFile.h"
#include "modeltools/JetImport.h"
#include "modeltools/ModelFile.h"
#include "tests/support/MdbTools.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

const QString nwind = kvl::test::jetTestFile(QStringLiteral("nwind.mdb"));

// Nine columns of Orders with a unique first one, as a line's Master would be named.
const QStringList orderColumns{"OrderID",   "CustomerID",   "EmployeeID",
                               "OrderDate", "RequiredDate", "ShippedDate",
                               "ShipVia",   "Freight",      "ShipName"};
const QStringList customerColumns{"CustomerID",   "CompanyName", "ContactName",
                                  "ContactTitle", "Address",     "City",
                                  "Region",       "PostalCode",  "Country"};

void readTable(benchmark::State& state, const QString& table)
{
    const kvl::modeltools::JetFile file(nwind);
    QStringList columns;
    for (const QString& c : file.columns(table))
        if (c != "Picture" && c != "Photo")
            columns << c;
    qint64 rows = 0;
    for (auto _ : state) {
        const kvl::modeltools::JetRows read = file.read(table, columns);
        rows += read.rows.size();
        benchmark::DoNotOptimize(read.rows.data());
    }
    state.SetItemsProcessed(rows);
    state.counters["columns"] = static_cast<double>(columns.size());
}

void importTable(benchmark::State& state, const QString& table, const QStringList& columns)
{
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        kvl::modeltools::createModelDatabase(folder.path());
        state.ResumeTiming();
        rows += kvl::modeltools::importJetModels(folder.path(), nwind, table, columns);
    }
    state.SetItemsProcessed(rows);
}

void convertFolder(benchmark::State& state, const QString& table, const QStringList& columns)
{
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        QFile::copy(nwind, kvl::modelDatabasePath(folder.path()));
        state.ResumeTiming();
        rows += kvl::modeltools::convertJetDatabase(folder.path(), table, columns).models;
    }
    state.SetItemsProcessed(rows);
}

} // namespace

BENCHMARK_CAPTURE(readTable, order_details, QStringLiteral("Order Details"));
BENCHMARK_CAPTURE(readTable, orders, QStringLiteral("Orders"));
BENCHMARK_CAPTURE(readTable, customers, QStringLiteral("Customers"));
BENCHMARK_CAPTURE(readTable, employees_with_memos, QStringLiteral("Employees"));
BENCHMARK_CAPTURE(readTable, umsaetze, QStringLiteral("Umsätze"));
BENCHMARK_CAPTURE(importTable, orders, QStringLiteral("Orders"), orderColumns);
BENCHMARK_CAPTURE(importTable, customers, QStringLiteral("Customers"), customerColumns);
BENCHMARK_CAPTURE(convertFolder, orders, QStringLiteral("Orders"), orderColumns);

BENCHMARK_MAIN();
