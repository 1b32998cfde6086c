// The journal of label requests: one row per request on every outcome, pending while the label
// is with the print system, on the line's own file or shared on the model server.

#include "control/Journal.h"
#include "database/ModelStore.h"
#include "modeltools/ModelFile.h"
#include "modeltools/ModelImport.h"
#include "tests/control/KorvelFixture.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/PgCluster.h"
#include "tests/support/PrinterSim.h"
#include "tests/support/RecordingSurface.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace kvl;
using namespace kvl::test;

namespace
{

// The one model in the line's database: nine comma-separated values with the name first. Tests
// that must find a model ask for KM-450M-144H; KM-999 matches no row, which gives the look-up
// failure.
const QStringList exampleRows = {
    QStringLiteral("KM-450M-144H,450,41.2,10.92,49.5,11.58,1500,IEC 61215,24.5"),
};
// These sections have to print the model's name: reprintUsesTheRecordedData() counts
// PrintText=KM-450M-144H in the surface's log, once for each label.
const QByteArray layout =
    "[Fixed_Line]\nValue=True\n[Outside_LinePrint]\nValue=True\n" + modelNameTexts();
// The odd spelling is part of the test: tRUe must switch the journal on, so case does not count.
// The rest of the value does, as nothingWrittenWithoutTheSwitch() shows with "True." and "1".
const QByteArray journalOn = "[Journal]\nValue=tRUe\n";

// Gives the quiet serial sections with the status check switched on and COM1 led to the simulator.
// For the device /dev/pts/5 the port map then begins "[PortMap]\nCOM1=/dev/pts/5\n".
QByteArray withPrinterCheck(const QString& device)
{
    QByteArray ini = quietSerialSections();
    // replace() changes nothing when its pattern is absent, so this text and "[PortMap]\n" below
    // must match the spelling in quietSerialSections(). Otherwise the check stays off and no error
    // tells so.
    ini.replace("STATUS_CHK=False", "STATUS_CHK=True");
    ini.replace("[PortMap]\n", "[PortMap]\nCOM1=" + device.toUtf8() + "\n");
    return ini;
}

// Reads the rows back through a Journal of its own, not through the control under test, so a row
// counts only once it is stored. Callers rely on the order: rows[0] is the older one, rows[1] the
// later.
QList<control::JournalRow> rowsOf(const QString& folder)
{
    // The store only names Korvel_DB.mdb here. The "model file missing" case reads its row this
    // way though that file was never written.
    control::Journal journal(folder,
                             database::ModelStore::file(folder + QStringLiteral("/Korvel_DB.mdb")));
    return journal.rows({});
}

// A surface that hangs once the label is with it, so that the parent can cut the request off.
class HangingSurface : public label::RecordingSurface
{
public:
    explicit HangingSurface(QString mark) : m_mark(std::move(mark)) {}
    void EndDocument() override
    {
        // The mark must exist before the hang starts. The parent polls for this empty file and
        // kills the child as soon as it appears, so its existence alone is the signal.
        QFile file(m_mark);
        file.open(QIODevice::WriteOnly);
        file.close();
        // pause() returns after a handled signal, so the loop keeps EndDocument() from ever giving
        // control back to the label.
        for (;;)
            ::pause();
    }

private:
    QString m_mark;
};

// The child of killedWhilePrintingLeavesAPendingRow: one label that never finishes.
int hangWhilePrinting(const QString& folder, const QString& mark)
{
    // The surface is in place before the label is asked for, so GetLabel() ends up in
    // HangingSurface::EndDocument() and stays there. Serial, glass IDs and the count of 2 are
    // checked again by the parent.
    Korvel control;
    control.setPrintingSurface(std::make_unique<HangingSurface>(mark));
    control.setSetPath(folder);
    QString model = QStringLiteral("KM-450M-144H"), serial = QStringLiteral("CUT-1"),
            glass = QStringLiteral("G1;G2;"), weight = QStringLiteral("24.5");
    qint16 qty = 2;
    control.GetLabel(model, serial, qty, glass, weight);
    return 3; // never reached
}

} // namespace

// Tests of the journal through the control. Most follow one path: fill a fresh LineFolder, put it
// into a Korvel that prints on a recording surface, call GetLabel(), then read the stored rows
// apart from the control. The server tests ask the database itself, and the last ones check the
// time bounds of listings without a control.
class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row. The
    // substitution holds for the whole process and gives text a font where Arial is not installed.
    void init()
    {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"));
    }

    // An empty reason has two meanings, told apart by the answer: with OK the row must have no
    // reason at all, with NG it must have one, but its text is left open.
    void rowForEveryOutcome_data()
    {
        QTest::addColumn<bool>("database");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("printer"); // flags of the printer simulator; none: no check
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("reason"); // a part of it

        const QByteArray good = quietSerialSections() + layout + journalOn;
        QTest::newRow("printed") << true << good << QStringList() << "KM-450M-144H"
                                 << "OK"
                                 << ""
                                 << "";
        // One request can raise several codes, and its single row keeps them all in order, parted
        // by a blank: here 100 twice.
        QTest::newRow("failure while printing")
            << true << good + failingFixedText() << QStringList() << "KM-450M-144H"
            << "NG"
            << "100 100"
            << "FONTBOLD";
        // The database file is there but holds no such model, hence code 16. The next case has no
        // file at all, which is code 11 with a reason that names the file.
        QTest::newRow("model not found") << true << good << QStringList() << "KM-999"
                                         << "NG"
                                         << "16"
                                         << "KM-999";
        QTest::newRow("model file missing") << false << good << QStringList() << "KM-450M-144H"
                                            << "NG"
                                            << "11"
                                            << "Korvel_DB.mdb";
        // This ini leaves out quietSerialSections(), because the test puts them in front through
        // withPrinterCheck() once the simulator's device is known. Starting from good would bring
        // those sections in twice.
        QTest::newRow("printer out of paper")
            << true << layout + journalOn << QStringList{"--paper-out"} << "KM-450M-144H"
            << "NG"
            << "5"
            << "";
    }

    void rowForEveryOutcome()
    {
        QFETCH(bool, database);
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, printer);
        QFETCH(QString, model);
        QFETCH(QString, answer);
        QFETCH(QString, codes);
        QFETCH(QString, reason);

        // Declared ahead of the control and so destroyed after it: the simulated device outlives
        // the object that talks to it. It stays null in the cases without printer flags.
        std::unique_ptr<PrinterSim> sim;
        if (!printer.isEmpty()) {
            sim = std::make_unique<PrinterSim>(printer);
            QVERIFY2(!sim->device().isEmpty(), "the printer simulator did not start");
            ini = withPrinterCheck(sim->device()) + ini;
        }
        LineFolder line;
        if (database)
            line.writeDatabase(exampleRows);
        line.writeIni(ini);

        Korvel control;
        printOnRecording(control);
        control.setSetPath(line.folder.path());
        // GetLabel() takes its texts by reference and may change them, so they are named
        // variables, and the expected glass IDs and weight below are written out again as
        // literals.
        QString serial = QStringLiteral("KM4502612000123"), glass = QStringLiteral("G1;G2;"),
                weight = QStringLiteral("24.6");
        qint16 qty = 2;
        // Taken before the request, so that the row's time can be held against a lower limit.
        const QString before = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), answer);

        const QList<control::JournalRow> rows = rowsOf(line.folder.path());
        QCOMPARE(rows.size(), 1);
        const control::JournalRow& row = rows.first();
        QCOMPARE(row.outcome, answer);
        QCOMPARE(row.codes, codes);
        QVERIFY2(row.reason.contains(reason), qPrintable(row.reason));
        // Both sides must agree. For the printer out of paper the expected part is empty but the
        // answer is NG, so the right side is false and the row must carry some reason. Only the
        // printed label may have none.
        QCOMPARE(row.reason.isEmpty(), reason.isEmpty() && answer == QLatin1String("OK"));
        QCOMPARE(row.model, model);
        QCOMPARE(row.serial, serial);
        QCOMPARE(row.copies, 2);
        // As the host gave them, though the label consumed the glass IDs.
        QCOMPARE(row.glassIds, QStringLiteral("G1;G2;"));
        QCOMPARE(row.totalWeight, QStringLiteral("24.6"));
        // A row names its line by the canonical path, with symbolic links resolved. The
        // expectation is built the same way, since the temporary folder may itself lie behind a
        // link.
        QCOMPARE(row.line, QDir(line.folder.path()).canonicalPath());
        QCOMPARE(row.reprintOf, 0);
        QVERIFY(row.ms >= 0);
        // Times are UTC with milliseconds, as in 2026-03-01T10:00:00.000Z: 10 characters of date,
        // the T, 12 of time and the Z make 24. This fixed width lets them be compared as text.
        QVERIFY2(row.time.endsWith(QLatin1Char('Z')) && row.time.size() == 24,
                 qPrintable(row.time));
        // The first 19 characters reach down to the seconds. In this layout text order is time
        // order, so a plain string comparison will do.
        QVERIFY2(row.time.left(19) >= before.left(19), qPrintable(row.time + " " + before));
        // A request that ended in NG does not make its serial count as printed. A pending one
        // does, see killedWhilePrintingLeavesAPendingRow().
        QCOMPARE(control.wasPrinted(serial), answer == QLatin1String("OK"));
    }

    // Values that must leave the journal off: a missing section, False, and near misses of True.
    // The whole value has to match, so a trailing dot is enough to spoil it.
    void nothingWrittenWithoutTheSwitch_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::newRow("no section") << QByteArray();
        QTest::newRow("False") << QByteArray("[Journal]\nValue=False\n");
        QTest::newRow("True with more") << QByteArray("[Journal]\nValue=True.\n");
        QTest::newRow("1 is no switch") << QByteArray("[Journal]\nValue=1\n");
    }

    void nothingWrittenWithoutTheSwitch()
    {
        QFETCH(QByteArray, section);
        LineFolder line;
        line.writeDatabase(exampleRows);
        line.writeIni(quietSerialSections() + layout + section);
        Korvel control;
        label::RecordingSurface& paper = printOnRecording(control);
        control.setSetPath(line.folder.path());
        QString model = QStringLiteral("KM-450M-144H"), serial = QStringLiteral("S1"), glass,
                weight;
        qint16 qty = 1;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));
        // The label itself must come out as usual, so that the missing file means a journal
        // switched off and not a request that failed early.
        QCOMPARE(paper.endedDocuments().size(), 1);
        QVERIFY(!QFileInfo::exists(line.folder.file(QStringLiteral("Korvel_Journal.db"))));
        // A question to a journal that is off answers no. The file is looked for again afterwards,
        // because asking must not create it either.
        QVERIFY(!control.wasPrinted(serial));
        QVERIFY(!QFileInfo::exists(line.folder.file(QStringLiteral("Korvel_Journal.db"))));
    }

    // A journal that cannot be written costs the label nothing.
    void journalFaultNeverFailsTheLabel()
    {
        LineFolder line;
        line.writeDatabase(exampleRows);
        line.writeIni(quietSerialSections() + layout + journalOn);
        // A folder that bears the journal's file name keeps it from being opened as a file. Unlike
        // withdrawn permissions, this also works when the tests run as root.
        QVERIFY(QDir(line.folder.path()).mkdir(QStringLiteral("Korvel_Journal.db")));
        Korvel control;
        label::RecordingSurface& paper = printOnRecording(control);
        control.setSetPath(line.folder.path());
        CodeRecorder recorder(control);
        QString model = QStringLiteral("KM-450M-144H"), serial = QStringLiteral("S1"), glass,
                weight;
        qint16 qty = 1;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));
        // The fault stays away from the host altogether: no code is raised, and lastFailure()
        // below is still empty after the label.
        QCOMPARE(recorder.codes, QStringList());
        QCOMPARE(paper.endedDocuments().size(), 1);
        QCOMPARE(control.lastFailure(), QString());
    }

    void killedWhilePrintingLeavesAPendingRow()
    {
        LineFolder line;
        line.writeDatabase(exampleRows);
        line.writeIni(quietSerialSections() + layout + journalOn);
        const QString mark = line.folder.file(QStringLiteral("printing"));

        // The label has to run in a process of its own, because only a killed process leaves its
        // row without any destructor or error path getting to finish it.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These two variables turn the same executable into the child: main() looks for the first
        // and runs hangWhilePrinting() instead of the tests.
        env.insert(QStringLiteral("KVL_JOURNAL_CHILD"), line.folder.path());
        env.insert(QStringLiteral("KVL_JOURNAL_MARK"), mark);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Once the mark exists the label has reached EndDocument(), so a row written before
        // printing must already be stored. Killing earlier could hit a request that has no row
        // yet.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(mark), 30000);
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished());
        // A crash exit shows that the signal ended the child. Had GetLabel() returned, the child
        // would have left normally with 3.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QList<control::JournalRow> rows = rowsOf(line.folder.path());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].outcome, QStringLiteral("pending"));
        QCOMPARE(rows[0].serial, QStringLiteral("CUT-1"));
        QCOMPARE(rows[0].glassIds, QStringLiteral("G1;G2;"));
        // A pending row has no duration yet and holds -1, where a finished one holds 0 or more.
        QCOMPARE(rows[0].ms, -1);

        // The line goes on: the next label is journalled after it, and the cut one counts as
        // possibly printed.
        Korvel control;
        printOnRecording(control);
        control.setSetPath(line.folder.path());
        QVERIFY(control.wasPrinted(QStringLiteral("CUT-1")));
        QCOMPARE(control.reprint(QStringLiteral("CUT-1")), QStringLiteral("OK"));
        rows = rowsOf(line.folder.path());
        // The reprint adds a row of its own and points back to the cut one through reprintOf. Its
        // id is taken from the list just read again.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].outcome, QStringLiteral("OK"));
        QCOMPARE(rows[1].reprintOf, rows[0].id);
        // reprint() was given no count here, so it took the 2 copies of the recorded request.
        QCOMPARE(rows[1].copies, 2);
    }

    void reprintUsesTheRecordedData()
    {
        LineFolder line;
        line.writeDatabase(exampleRows);
        line.writeIni(quietSerialSections() + layout + journalOn);
        Korvel control;
        label::RecordingSurface& paper = printOnRecording(control);
        control.setSetPath(line.folder.path());
        CodeRecorder recorder(control);
        // Nothing is journalled for S9 yet, so the reprint fails with code 100 and a text that
        // names the serial. It leaves no row behind: only two rows are counted at the end.
        QCOMPARE(control.reprint(QStringLiteral("S9")), QStringLiteral("NG"));
        QCOMPARE(recorder.codes, QStringList{"100"});
        QVERIFY2(control.lastFailure().contains(QStringLiteral("S9")),
                 qPrintable(control.lastFailure()));

        QString model = QStringLiteral("KM-450M-144H"), serial = QStringLiteral("S9"),
                glass = QStringLiteral("A1;"), weight = QStringLiteral("25.0");
        qint16 qty = 1;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));
        // The count given here goes before the recorded one: the request was for 1 copy, the
        // reprint makes 3, and its own row says 3.
        QCOMPARE(control.reprint(QStringLiteral("S9"), 3), QStringLiteral("OK"));
        QCOMPARE(paper.endedDocuments().size(), 2);
        QCOMPARE(paper.endedDocuments().last().copies, 3);
        const QString log = paper.log().join(QLatin1Char('\n'));
        // reprint() got the serial alone, so the second PrintText with the model's name shows that
        // the model came from the recorded row. Glass IDs and weight are checked the same way
        // below.
        QCOMPARE(log.count(QStringLiteral("PrintText=KM-450M-144H")), 2);
        const QList<control::JournalRow> rows = rowsOf(line.folder.path());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].reprintOf, rows[0].id);
        QCOMPARE(rows[1].copies, 3);
        QCOMPARE(rows[1].glassIds, QStringLiteral("A1;"));
        QCOMPARE(rows[1].totalWeight, QStringLiteral("25.0"));
    }

    // A journal that cannot be had says why: the store the line names, not a missing row.
    void reprintTellsWhyTheJournalIsNotThere()
    {
        LineFolder line;
        line.writeDatabase(exampleRows);
        line.writeIni(quietSerialSections() + layout + journalOn + "[Database]\nDriver=Bogus\n");
        Korvel control;
        printOnRecording(control);
        control.setSetPath(line.folder.path());
        CodeRecorder recorder(control);
        QCOMPARE(control.reprint(QStringLiteral("S9")), QStringLiteral("NG"));
        QCOMPARE(recorder.codes, QStringList{"100"});
        // The code is 100, the same as for a serial without a row, so only the text tells the two
        // apart. It must start with the journal's fault and name the driver that was asked for.
        QVERIFY2(control.lastFailure().startsWith(QStringLiteral("the journal cannot be read: ")) &&
                     control.lastFailure().contains(QStringLiteral("Bogus")),
                 qPrintable(control.lastFailure()));
    }

    void serverJournalSharedByTwoLines()
    {
        PgCluster cluster;
        QVERIFY2(cluster.error().isEmpty(), qPrintable(cluster.error()));
        const database::ModelStore server = database::ModelStore::service(cluster.service());
        modeltools::createModelTable(server);
        // The same nine values in the same order as exampleRows. The line folders of this test get
        // no database file, so the model has to come from the server.
        modeltools::addModels(
            server, QStringLiteral("fixture"),
            {modeltools::SourceModel{1,
                                     QStringLiteral("row"),
                                     {"KM-450M-144H", "450", "41.2", "10.92", "49.5", "11.58",
                                      "1500", "IEC 61215", "24.5"}}});
        LineFolder first, second;
        const QByteArray serverSection =
            "[Database]\nDriver=PostgreSQL\nService=" + cluster.service().toUtf8() + "\n";
        for (LineFolder* line : {&first, &second})
            line->writeIni(quietSerialSections() + layout + journalOn + serverSection);

        const QStringList serials = {QStringLiteral("A-1"), QStringLiteral("B-1"),
                                     QStringLiteral("A-2")};
        Korvel a, b;
        printOnRecording(a);
        printOnRecording(b);
        a.setSetPath(first.folder.path());
        b.setSetPath(second.folder.path());
        for (int i = 0; i < serials.size(); ++i) {
            // Only the middle serial goes to b, which gives A-1, B-1, A-2. The rows of the two
            // lines alternate in the one table, so a listing by line has something to leave out.
            Korvel& control = i == 1 ? b : a;
            QString model = QStringLiteral("KM-450M-144H"), serial = serials[i], glass, weight;
            qint16 qty = 1;
            QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));
        }
        // No file beside the line: the journal is the server's.
        QVERIFY(!QFileInfo::exists(first.folder.file(QStringLiteral("Korvel_Journal.db"))));
        QCOMPARE(cluster.adminQuery(QStringLiteral("SELECT serial || ' ' || outcome FROM "
                                                   "label_journal ORDER BY id")),
                 (QStringList{"A-1 OK", "B-1 OK", "A-2 OK"}));
        // The table holds three rows, but a Journal opened for the first folder lists only the two
        // of that line. B-1 belongs to the second.
        control::Journal journal(first.folder.path(), server);
        const QList<control::JournalRow> rows = journal.rows({});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].serial, QStringLiteral("A-1"));
        QCOMPARE(rows[1].serial, QStringLiteral("A-2"));
        // A serial printed on one line is known as printed on the other.
        QVERIFY(b.wasPrinted(QStringLiteral("A-2")));
        QVERIFY(!b.wasPrinted(QStringLiteral("C-1")));
        QCOMPARE(b.reprint(QStringLiteral("A-1")), QStringLiteral("OK"));
        // The label was first printed on line a, but the reprint's row carries the folder of b,
        // which printed it again. Rows of first prints have no reprint_of above 0 and are not
        // selected.
        QCOMPARE(cluster.adminQuery(QStringLiteral("SELECT line = '%1' FROM label_journal WHERE "
                                                   "reprint_of > 0")
                                        .arg(QDir(second.folder.path()).canonicalPath())),
                 QStringList{"true"});
    }

    // The server restarted between two labels: the journal's kept connection ended with it,
    // and the next label's row is written on a fresh one.
    void serverRestartedBetweenLabels()
    {
        PgCluster cluster;
        QVERIFY2(cluster.error().isEmpty(), qPrintable(cluster.error()));
        const database::ModelStore server = database::ModelStore::service(cluster.service());
        modeltools::createModelTable(server);
        modeltools::addModels(
            server, QStringLiteral("fixture"),
            {modeltools::SourceModel{1,
                                     QStringLiteral("row"),
                                     {"KM-450M-144H", "450", "41.2", "10.92", "49.5", "11.58",
                                      "1500", "IEC 61215", "24.5"}}});
        LineFolder line;
        line.writeIni(quietSerialSections() + layout + journalOn +
                      "[Database]\nDriver=PostgreSQL\nService=" + cluster.service().toUtf8() +
                      "\n");
        Korvel control;
        printOnRecording(control);
        control.setSetPath(line.folder.path());
        // GetLabel() needs strings it may change, so each call works on copies and the caller can
        // pass a literal.
        const auto print = [&control](const QString& serial) {
            QString model = QStringLiteral("KM-450M-144H"), scan = serial, glass, weight;
            qint16 qty = 1;
            return control.GetLabel(model, scan, qty, glass, weight);
        };
        QCOMPARE(print(QStringLiteral("R-1")), QStringLiteral("OK"));
        // The stop must have worked, or the old connection would live on and the second label
        // would prove nothing.
        QVERIFY(cluster.stop());
        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        QCOMPARE(print(QStringLiteral("R-2")), QStringLiteral("OK"));
        QCOMPARE(cluster.adminQuery(QStringLiteral("SELECT serial || ' ' || outcome FROM "
                                                   "label_journal ORDER BY id")),
                 (QStringList{"R-1 OK", "R-2 OK"}));
        QVERIFY(control.wasPrinted(QStringLiteral("R-2")));
    }

    // A model server that takes the connection and never answers: the label fails on its
    // bound, and the journal, on the same server, is not tried after it (one connection, not
    // two; each would wait out the connect bound).
    void serverNotAnsweringIsAskedOnce()
    {
        LoopbackSocket silent;
        QVERIFY(silent.port() != 0);
        LineFolder line;
        // A service file of the test's own leads the name "silent" to the loopback port. The
        // Service key in info.ini below has to be the same name.
        line.folder.write(QStringLiteral("pg_service.conf"),
                          "[silent]\nhost=127.0.0.1\nport=" + QByteArray::number(silent.port()) +
                              "\ndbname=models\n");
        const QByteArray before = qgetenv("PGSERVICEFILE");
        qputenv("PGSERVICEFILE", QFile::encodeName(line.folder.file("pg_service.conf")));
        // The variable belongs to the whole process and later tests use PostgreSQL too. A failing
        // QCOMPARE returns from the function at once, and the guard restores the value even then.
        // A null value means that it was not set, so it is removed, not set to empty text.
        const auto restore = qScopeGuard([&before] {
            if (before.isNull())
                qunsetenv("PGSERVICEFILE");
            else
                qputenv("PGSERVICEFILE", before);
        });
        line.writeIni(quietSerialSections() + layout + journalOn +
                      "[Database]\nDriver=PostgreSQL\nService=silent\n");
        Korvel control;
        printOnRecording(control);
        CodeRecorder recorder(control);
        control.setSetPath(line.folder.path());
        QString model = QStringLiteral("KM-450M-144H"), serial = QStringLiteral("S-1"), glass,
                weight;
        qint16 qty = 1;
        // The answer of a look-up that failed: none, with code 16.
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QString());
        QVERIFY2(recorder.codes.contains(QStringLiteral("16")),
                 qPrintable(recorder.codes.join(' ')));
        // The one connection is the label's look-up of the model. A second one would be the
        // journal trying the same server.
        QCOMPARE(silent.takeWaiting(), 1);
    }

    // An empty bound stands for text that gives no bound. The rows leave endOfDay false;
    // dateBoundsAreLocalDays() covers both of its values.
    void boundsOfListings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("endOfDay");
        QTest::addColumn<QString>("bound");
        QTest::newRow("an ISO time in UTC")
            << "2026-03-01T10:00:00Z" << false << "2026-03-01T10:00:00.000Z";
        // 10:00 at nine hours ahead of UTC is 01:00 UTC, and the 250 ms are kept. The case above
        // gains .000, so bounds have the same 24 characters as the times in the rows.
        QTest::newRow("an ISO time with an offset")
            << "2026-03-01T10:00:00.250+09:00" << false << "2026-03-01T01:00:00.250Z";
        QTest::newRow("not a date") << "yesterday" << false << "";
        QTest::newRow("no such day") << "2026-02-30" << false << "";
    }

    void boundsOfListings()
    {
        QFETCH(QString, text);
        QFETCH(bool, endOfDay);
        QFETCH(QString, bound);
        QCOMPARE(control::journalBound(text, endOfDay).value_or(QString()), bound);
    }

    // A bare date is the local day: --until takes the day in.
    void dateBoundsAreLocalDays()
    {
        // The expected bounds are worked out in the zone of the machine, so the test holds in any
        // zone. At UTC+9 the day starts at 2026-02-28T15:00:00.000Z.
        const QDate day(2026, 3, 1);
        QCOMPARE(control::journalBound(QStringLiteral("2026-03-01"), false),
                 day.startOfDay().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
        // The upper bound is the start of the next day, not the last millisecond of this one. At
        // UTC+9 that is 2026-03-01T15:00:00.000Z.
        QCOMPARE(control::journalBound(QStringLiteral("2026-03-01"), true),
                 day.addDays(1).startOfDay().toUTC().toString(
                     QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
    }
};

// Written out in place of QTEST_MAIN because the program has two roles. The child's role is
// decided before any test runs, but after the QApplication is made, since printing a label needs
// it as well.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KVL_JOURNAL_CHILD"))
        return hangWhilePrinting(qEnvironmentVariable("KVL_JOURNAL_CHILD"),
                                 qEnvironmentVariable("KVL_JOURNAL_MARK"));
    TestJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journal.moc"
