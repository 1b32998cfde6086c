// Eight lines print labels against one model server while a ninth edits models, as a factory
// with a shared model store runs. Reports labels per second, the 99th-percentile look-up time,
// whether every edit is in the final table, and what a downed or hung server costs a label.
//
// The program is its own line and editor processes: "--line SECONDS" prints labels,
// "--lookups SECONDS" only looks models up, "--editor SECONDS" edits; each writes its figures
// on standard output. Without those arguments it is the benchmark that starts them.

#include "control/Korvel.h"
#include "database/Connection.h"
#include "database/MasterSchema.h"
#include "database/ModelStore.h"
#include "database/Recordset.h"
#include "modeltools/ModelFile.h"
#include "modeltools/ModelImport.h"
#include "tests/support/PgCluster.h"
#include "tests/support/RecordingSurface.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace db = kvl::database;

namespace
{

// How many label or look-up processes eightLines runs beside the one editor.
constexpr int lines = 8;
// resetModels stores this many models. The editor corrects them but deletes only its own KM-EDIT
// rows, so a model that runLine draws has a row to find throughout the run.
constexpr int stableModels = 200;
const QString service = QStringLiteral("models");

// Index 0 gives KM-300M-144H and index 199 gives KM-499M-144H, the last one stored.
QString stableModel(int i)
{
    return QStringLiteral("KM-%1M-144H").arg(300 + i);
}

// The model must stay first: runEditor cuts it off with mid(1) for an update and takes the first
// value of a stored row as its key. Only txtLine tells one edit of a model from another.
QStringList valuesOf(const QString& model, const QString& txtLine)
{
    return {model, "450", "41.2", "10.92", "49.5", "11.58", "1500", txtLine, "24.5"};
}

// Static, so the stream lives until the process exits, and what is still buffered is written then.
// The workers therefore need no flush of their own.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// One line: the example info.ini naming the service, labels on the recording surface.
int runLine(double seconds, bool labels)
{
    kvl::test::TestFolder dir;
    dir.copyExampleLayout(kvl::test::serverSection(service));

    kvl::Korvel control;
    control.setSetPath(dir.path());
    QElapsedTimer wall;
    wall.start();
    int failed = 0;
    QList<qint64> micros;
    // The clock is looked at between requests, so the last one may run past the given seconds.
    // That is why the true elapsed time is printed and used for the rate.
    while (wall.elapsed() < seconds * 1000) {
        // Asked for in lower case while the table holds upper case: the look-up has to match
        // regardless of case, or the request counts as failed.
        const QString wanted =
            stableModel(int(QRandomGenerator::global()->bounded(stableModels))).toLower();
        QElapsedTimer one;
        one.start();
        if (labels) {
            control.setPrintingSurface(std::make_unique<kvl::label::RecordingSurface>());
            QString model = wanted, serial = QStringLiteral("KM450M2612000123"),
                    glass = QStringLiteral("GA;GB;"), weight = QStringLiteral("24.5");
            qint16 qty = 1;
            if (control.GetLabel(model, serial, qty, glass, weight) != QLatin1String("OK"))
                ++failed;
        } else {
            // What a label request does with the store: connect, look the model up, read it.
            db::Connection connection;
            // Declared after the connection, so it is destroyed before the connection it reads
            // from.
            db::Recordset found;
            try {
                db::openModelQuery(connection, found, db::ModelStore::service(service),
                                   db::selectModelSql(db::Dialect::Server), {wanted});
                if (found.RecordCount() != 1)
                    ++failed;
            } catch (const std::exception&) {
                // A failure is counted and the loop goes on, so trouble on the server shows in the
                // figures instead of ending the line.
                ++failed;
            }
        }
        // Failed requests are timed as well, so their waits are part of the percentiles.
        micros << one.nsecsElapsed() / 1000;
    }
    // The readers of this output tell its lines apart by the space: "failed 0" is a named figure,
    // a bare "1834" is one request's time in microseconds. A new figure needs a name and a space,
    // or it is taken for a time.
    out() << "elapsed " << wall.elapsed() << "\nfailed " << failed << "\n";
    for (qint64 m : micros)
        out() << m << "\n";
    return 0;
}

// The ninth process: edits as the model window makes them (duplicate test, then the
// statement, then the reload of the list), and the table those edits must leave.
int runEditor(double seconds)
{
    const db::ModelStore store = db::ModelStore::service(service);
    // Starts from the rows as the server returns them and follows each edit. What is left at the
    // end is compared with the table by eightLines.
    QMap<QString, QStringList> expected;
    for (const QStringList& row : kvl::modeltools::listModels(store))
        expected.insert(row.first(), row);
    // Opens a connection of its own for each statement and closes it on return. The result is the
    // number of rows for a select, and 0 for a statement that leaves no open recordset.
    auto run = [&](const QString& sql, const QStringList& values) {
        db::Connection c;
        db::Recordset rs;
        QVariantList bound;
        for (const QString& v : values)
            bound << v;
        db::openModelQuery(c, rs, store, sql, bound);
        return rs.State() == db::adStateOpen ? rs.RecordCount() : 0;
    };
    QElapsedTimer wall;
    wall.start();
    int edits = 0, failures = 0;
    // Edits go in rounds of three: i = 3 adds KM-EDIT-3, i = 4 corrects stable model 4
    // (KM-304M-144H), i = 5 deletes KM-EDIT-3. A run that stops in the middle of a round may leave
    // its added model behind, and expected then holds it too.
    for (int i = 0; wall.elapsed() < seconds * 1000; ++i) {
        try {
            const QString added = QStringLiteral("KM-EDIT-%1").arg(i);
            switch (i % 3) {
            case 0: // add a new model
                if (run(db::selectModelSql(db::Dialect::Server), {added}) == 0) {
                    // The statement runs before expected is changed. If it throws, the map keeps
                    // the old state and the edit is not expected in the table.
                    run(db::insertModelSql(), valuesOf(added, QStringLiteral("added")));
                    expected.insert(added, valuesOf(added, QStringLiteral("added")));
                }
                break;
            case 1: { // correct a model that the lines print
                const QString model = stableModel(i % stableModels);
                QStringList values = valuesOf(model, QStringLiteral("edit %1").arg(i));
                // The update binds the eight other values first and the model last, as the key of
                // the row to change.
                run(db::updateModelSql(db::Dialect::Server), values.mid(1) << model);
                expected.insert(model, values);
                break;
            }
            default: { // delete the model added two edits ago
                const QString gone = QStringLiteral("KM-EDIT-%1").arg(i - 2);
                run(db::deleteModelSql(db::Dialect::Server), {gone});
                expected.remove(gone);
            }
            }
            // By now the edit is already in expected. A reload that throws counts as a failure,
            // but the edit before it must still be found in the table.
            run(QStringLiteral("select * from master"), {});
            ++edits;
        } catch (const std::exception&) {
            ++failures;
        }
    }
    out() << "edits " << edits << "\nfailures " << failures << "\n";
    // The tabs mark these lines as rows for eightLines, which drops any line without one from the
    // comparison.
    for (const QStringList& row : expected)
        out() << row.join(QLatin1Char('\t')) << "\n";
    return 0;
}

struct Worker {
    std::unique_ptr<QProcess> process;
    QStringList lines;
};

// Runs this same executable in one of its worker modes. Its standard error goes straight to ours,
// while standard output stays in the pipe for finish to read.
std::unique_ptr<QProcess> startSelf(const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), args);
    p->waitForStarted();
    return p;
}

QStringList finish(QProcess& p)
{
    // Waits ten minutes at most, far longer than the few seconds a worker is asked to run.
    p.waitForFinished(600000);
    return QString::fromUtf8(p.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The space after the key is part of the match. "elapsed 5003" gives 5003 for "elapsed"; without
// such a line the result is -1, which callers test before dividing by an elapsed time.
qint64 valueAfter(const QStringList& lines, const QString& key)
{
    for (const QString& line : lines)
        if (line.startsWith(key + QLatin1Char(' ')))
            return line.mid(key.size() + 1).toLongLong();
    return -1;
}

// Takes the values by copy, as it sorts them. With four values, p = 0.5 gives index 2, the third
// smallest; p = 1.0 would give index 4 and is held to 3, the largest. No values give 0.
double percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size())));
    return double(values[at]);
}

kvl::test::PgCluster& cluster()
{
    // A durable cluster, as a factory runs one.
    static kvl::test::PgCluster server(true);
    // The server is started by the first call and shared by the benchmarks that follow, so the
    // model table is created once, and only if the server came up. Worker processes never call
    // this; they reach the server by its service name.
    static bool ready = false;
    if (!ready && server.error().isEmpty()) {
        ready = true;
        kvl::modeltools::createModelTable(db::ModelStore::service(service));
    }
    return server;
}

// Removes what an earlier run's editor left and stores the stable models with their first text
// again, so that every run starts from the same table.
void resetModels()
{
    cluster().clearModels();
    QList<kvl::modeltools::SourceModel> models;
    for (int i = 0; i < stableModels; ++i)
        models << kvl::modeltools::SourceModel{
            i + 1, QStringLiteral("row %1").arg(i + 1),
            valuesOf(stableModel(i), QStringLiteral("IEC 61215"))};
    kvl::modeltools::addModels(db::ModelStore::service(service), QStringLiteral("bench"), models);
}

void eightLines(benchmark::State& state, bool labels)
{
    if (!cluster().error().isEmpty()) {
        state.SkipWithError(qPrintable(cluster().error()));
        return;
    }
    const double seconds = double(state.range(0));
    for (auto _ : state) {
        resetModels();
        // All workers are started before the first is waited for, so that they load the server
        // together.
        std::vector<std::unique_ptr<QProcess>> workers;
        for (int i = 0; i < lines; ++i)
            workers.push_back(
                startSelf({labels ? QStringLiteral("--line") : QStringLiteral("--lookups"),
                           QString::number(seconds)}));
        auto editor = startSelf({QStringLiteral("--editor"), QString::number(seconds)});

        std::vector<qint64> times;
        double rate = 0;
        qint64 failed = 0;
        // Collecting the workers one after another does not disturb their figures: each prints
        // only after its timed loop has ended.
        for (auto& w : workers) {
            const QStringList output = finish(*w);
            const qint64 elapsed = valueAfter(output, QStringLiteral("elapsed"));
            failed += valueAfter(output, QStringLiteral("failed"));
            // Marks where this worker's times begin in the shared list. Its rate is its own count
            // over its own elapsed time, so 500 requests in 5000 ms add 100 per second to the
            // total.
            const qsizetype before = qsizetype(times.size());
            for (const QString& line : output)
                if (!line.contains(QLatin1Char(' ')))
                    times.push_back(line.toLongLong());
            if (elapsed > 0)
                rate += double(qsizetype(times.size()) - before) * 1000.0 / double(elapsed);
        }
        // The table is read only after the editor has ended, so no edit is under way during the
        // comparison.
        const QStringList edited = finish(*editor);
        QStringList expected;
        for (const QString& line : edited)
            if (line.contains(QLatin1Char('\t')))
                expected << line;
        QStringList stored;
        for (const QStringList& row : kvl::modeltools::listModels(db::ModelStore::service(service)))
            stored << row.join(QLatin1Char('\t'));
        // Rows the edits made that the table lacks, and rows it holds that no edit made.
        const QSet<QString> made(expected.begin(), expected.end());
        const QSet<QString> held(stored.begin(), stored.end());
        // Whole rows are compared, so a model whose stored values differ from the expected ones
        // counts twice: once as missing and once as extra.
        const qsizetype lost = (made - held).size() + (held - made).size();

        const char* what = labels ? "labels" : "lookups";
        state.counters[std::string(what) + "/s"] = rate;
        // The times are in microseconds; dividing by 1000 gives the milliseconds in the counter's
        // name.
        state.counters["p50_ms"] = percentile(times, 0.50) / 1000.0;
        state.counters["p99_ms"] = percentile(times, 0.99) / 1000.0;
        state.counters["max_ms"] = percentile(times, 1.0) / 1000.0;
        state.counters["failed"] = double(failed);
        state.counters["edits"] = double(valueAfter(edited, QStringLiteral("edits")));
        state.counters["edit_failures"] = double(valueAfter(edited, QStringLiteral("failures")));
        state.counters["edits_lost"] = double(lost);
        // Reports the nominal duration, without the reset of the table and the start of the
        // processes. The results are in the counters.
        state.SetIterationTime(seconds);
    }
}

void BM_EightLinesPrintOneServerNinthEdits(benchmark::State& state)
{
    eightLines(state, true);
}
// The argument is the seconds a run lasts. One iteration is enough, and the counters are assigned
// anew in each, so more would show only the last.
BENCHMARK(BM_EightLinesPrintOneServerNinthEdits)
    ->Arg(5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_EightLinesLookUpOneServerNinthEdits(benchmark::State& state)
{
    eightLines(state, false);
}
BENCHMARK(BM_EightLinesLookUpOneServerNinthEdits)
    ->Arg(5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// One line alone on the server: its labels per second, as the line's own connection allows.
// KVL_BENCH_LINE_PROGRAM names another build of this program to run the line (an older
// build, to compare), on this run's server.
void BM_OneLinePrintsOneServer(benchmark::State& state)
{
    if (!cluster().error().isEmpty()) {
        state.SkipWithError(qPrintable(cluster().error()));
        return;
    }
    const double seconds = double(state.range(0));
    const QString program = qEnvironmentVariable("KVL_BENCH_LINE_PROGRAM");
    for (auto _ : state) {
        resetModels();
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Another program named here must know "--line" and print its figures in the same form as
        // runLine.
        p.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
                {QStringLiteral("--line"), QString::number(seconds)});
        p.waitForStarted();
        const QStringList output = finish(p);
        const qint64 elapsed = valueAfter(output, QStringLiteral("elapsed"));
        std::vector<qint64> times;
        for (const QString& line : output)
            if (!line.contains(QLatin1Char(' ')))
                times.push_back(line.toLongLong());
        state.counters["labels/s"] =
            elapsed > 0 ? double(times.size()) * 1000.0 / double(elapsed) : 0.0;
        state.counters["p50_ms"] = percentile(times, 0.50) / 1000.0;
        state.counters["p99_ms"] = percentile(times, 0.99) / 1000.0;
        state.counters["failed"] = double(valueAfter(output, QStringLiteral("failed")));
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_OneLinePrintsOneServer)
    ->Arg(5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// A server host that takes the connection and never answers: the connect timeout bounds it.
void BM_ConnectToHungServer(benchmark::State& state)
{
    kvl::test::SilentListener silent;
    cluster().addService(QStringLiteral("hung"),
                         {QStringLiteral("host=127.0.0.1"),
                          QStringLiteral("port=%1").arg(silent.port()),
                          QStringLiteral("dbname=models"), QStringLiteral("user=line"),
                          QStringLiteral("sslmode=disable")});
    for (auto _ : state) {
        db::Connection c;
        QElapsedTimer t;
        t.start();
        // The exception is the expected outcome. The time is taken after the block, so it covers
        // the whole wait until the attempt was given up.
        try {
            c.Open(db::ModelStore::service(QStringLiteral("hung")).connectionString());
            state.SkipWithError("connected to a server that never answers");
        } catch (const db::DatabaseError&) {
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ConnectToHungServer)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A statement that would run for a minute: the statement timeout bounds it.
void BM_StatementPastItsBound(benchmark::State& state)
{
    if (!cluster().error().isEmpty()) {
        state.SkipWithError(qPrintable(cluster().error()));
        return;
    }
    // Opened once outside the loop, so only the statement's wait is measured, and the same
    // connection has to serve again after a statement was cut off.
    db::Connection c;
    c.Open(db::ModelStore::service(service).connectionString());
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        try {
            db::Recordset rs;
            rs.Open(QStringLiteral("select pg_sleep(60)"), c);
            state.SkipWithError("the statement was not cut off");
        } catch (const db::DatabaseError&) {
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_StatementPastItsBound)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A label request while the server is down (its socket gone): refused at once, "16".
void BM_LabelWithServerDown(benchmark::State& state)
{
    kvl::test::TestFolder dir;
    dir.copyExampleLayout(kvl::test::serverSection(QStringLiteral("down")));
    // A host that is a path names the folder of a Unix socket. This one is not there, so
    // connecting fails without waiting on a network.
    cluster().addService(QStringLiteral("down"),
                         {QStringLiteral("host=") + cluster().folder() + QStringLiteral("/gone"),
                          QStringLiteral("dbname=models"), QStringLiteral("user=line")});
    kvl::Korvel control;
    control.setSetPath(dir.path());
    for (auto _ : state) {
        control.setPrintingSurface(std::make_unique<kvl::label::RecordingSurface>());
        QString model = QStringLiteral("KM-450M-144H"), serial, glass, weight;
        qint16 qty = 1;
        // An empty answer is the expected one here.
        if (!control.GetLabel(model, serial, qty, glass, weight).isEmpty())
            state.SkipWithError("a label without its server");
    }
}
BENCHMARK(BM_LabelWithServerDown)->Unit(benchmark::kMillisecond);

} // namespace

// One program in two roles: with a worker mode and its seconds it does that work and returns
// before Google Benchmark sees the arguments; otherwise it runs the benchmarks, which start it
// again as their workers.
int main(int argc, char** argv)
{
    // Has to be set before the QApplication is made, which picks its platform then; no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Static, so the folder outlasts this block and is there until the process exits. Workers
        // inherit the variable and use the same folder.
        static QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    QApplication app(argc, argv);
    if (argc == 3) {
        const QString mode = QString::fromLocal8Bit(argv[1]);
        const double seconds = QString::fromLocal8Bit(argv[2]).toDouble();
        if (mode == QLatin1String("--line"))
            return runLine(seconds, true);
        if (mode == QLatin1String("--lookups"))
            return runLine(seconds, false);
        if (mode == QLatin1String("--editor"))
            return runEditor(seconds);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
