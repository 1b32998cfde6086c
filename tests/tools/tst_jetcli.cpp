// Bringing a line's old Access (Jet) model file over with the kvllabel command line, on real
// Jet files, checked against mdbtools' own export program.

#include "tests/support/MasterTable.h"
#include "tests/support/MdbTools.h"
#include "tests/support/ModelRows.h"
#include "tests/support/TestFolder.h"
#include "tests/tools/CliRun.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace kvl::test;

namespace
{

// Every row of Master, read straight from the file, bypassing the classes under test.
QList<QStringList> masterRows(const QString& path)
{
    QList<QStringList> rows;
    {
        // The inner block ends the query and the database handle before removeDatabase() below,
        // which Qt wants called with no handle on the connection left. The connection has a name
        // of its own so that it stays apart from the default one.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // The order of rowid is the order in which the rows were written, so a result can be
            // compared row by row with the source table.
            q.exec(QStringLiteral("select * from Master order by rowid"));
            while (q.next()) {
                QStringList row;
                // The nine columns of Master are read by position; a null comes out as an empty
                // text.
                for (int i = 0; i < 9; ++i)
                    row << q.value(i).toString();
                rows << row;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("check");
    return rows;
}

// mdb-export's view of some columns of a table, one list of texts per record.
QList<QStringList> exported(const QString& file, const QString& table, const QStringList& columns)
{
    // The option strip keeps the bytes of binary columns out of the export. The first record holds
    // the column names, which is why the loop starts at 1.
    const QList<QStringList> records = mdbExport(file, table, {"-b", "strip"});
    QList<QStringList> rows;
    for (qsizetype r = 1; r < records.size(); ++r) {
        QStringList row;
        // Columns are looked up by name and given back in the order asked for, so the result lines
        // up with what --columns stores. A name may be asked for more than once.
        for (const QString& column : columns)
            row << records[r].value(records.first().indexOf(column));
        rows << row;
    }
    return rows;
}

// Given to --columns, the names fill the nine columns of Master in this order, so the first one
// supplies the model: here CustomerID.
const QString customerColumns = QStringLiteral(
    "CustomerID,CompanyName,ContactName,ContactTitle,Address,City,Region,PostalCode,Country");
// Nine columns of the table Asset Items of the ACE file, its column Model first.
const QString assetColumns = QStringLiteral(
    "Model,Cost,Warranty,Asset No,Supplier No,Tax Scale,Serial No,Description,Acquired");
// Nine columns of the table DateTest of the Jet 4 file, its short texts as the model.
const QString dateTestColumns =
    QStringLiteral("ShortTextCol,IDCol,LongTextCol,IDCol,IDCol,IDCol,IDCol,IDCol,ShortTextCol");

// The lines of standard error that list the rows an import left out.
QStringList leftOutLines(const QString& errors)
{
    // Keeps what follows the first separator, whatever stands before it: a line ending in ": left
    // out row 2 of the table DateTest: the model name is empty" gives the text from "row 2" on,
    // further colons included.
    QStringList lines;
    for (const QString& line : errors.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String(": left out ")))
            lines << line.section(QLatin1String(": left out "), 1);
    return lines;
}

// A line folder with the example layout and a database made by db init.
struct Line {
    TestFolder folder;
    // Pass false where the test itself puts a file under the database name, as the conversions do
    // with a Jet file.
    explicit Line(bool withDatabase = true)
    {
        folder.copyExampleLayout();
        if (withDatabase)
            kvllabel({"db", "init", folder.path()});
    }
    // The one path that a Jet file has before a conversion and the new SQLite database after it.
    QString database() const { return folder.file(QStringLiteral("Korvel_DB.mdb")); }
};

} // namespace

// Two outside readers judge the results: mdb-export tells what the Jet file holds, and a plain
// SQLite query tells what reached Master. Tests of refusals photograph the folder instead, taking
// the database's bytes and the list of entries before the run and comparing them after it, so a
// stray scratch file fails as surely as a changed row.
class TestJetCli : public QObject
{
    Q_OBJECT

private slots:
    void importsTablesOfJet3AndJet4Files()
    {
        Line line;
        // Recognised by its signature, whatever its name.
        line.folder.write("models.dat", readAll(jetTestFile("nwind.mdb")));
        // The table is asked for as customers though the file calls it Customers: table names are
        // found whatever their letter case.
        const Run jet3 =
            kvllabel({"db", "import", line.folder.path(), line.folder.file("models.dat"), "--table",
                      "customers", "--columns", customerColumns});
        QCOMPARE(jet3.exitCode, 0);
        QCOMPARE(jet3.lines, QStringList{"imported 91 models"});
        const QList<QStringList> customers =
            exported(jetTestFile("nwind.mdb"), "Customers", customerColumns.split(','));
        QCOMPARE(customers.size(), 91);
        // Compared whole and in order, so a swapped column, a lost row or a changed sequence would
        // show.
        QCOMPARE(masterRows(line.database()), customers);
        // Jet 3 texts in the file's code page; a null Region as an empty text.
        const auto ocean = std::find_if(customers.begin(), customers.end(),
                                        [](const QStringList& row) { return row[0] == "OCEAN"; });
        QVERIFY(ocean != customers.end());
        QCOMPARE(ocean->at(1), QStringLiteral("Océano Atlántico Ltda."));
        QCOMPARE(ocean->at(6), QString());

        // Imported into the same database, so the new models must be added behind the 91 that are
        // there.
        const Run jet4 =
            kvllabel({"db", "import", line.folder.path(), jetTestFile("DateTestDatabase.mdb"),
                      "--table", "DateTest", "--columns",
                      "ShortTextCol,IDCol,LongTextCol,DateTimeCol,DateCol,TimeCol,"
                      "IDCol,IDCol,ShortTextCol"});
        QCOMPARE(jet4.exitCode, 0);
        QCOMPARE(jet4.lines, QStringList{"imported 6 models"});
        // Skips the 91 customers of the first import; what follows are the rows of this one.
        const QList<QStringList> rows = masterRows(line.database()).mid(91);
        QCOMPARE(rows.size(), 6);
        // The three date columns come out in one form, date and time together, even where the
        // column's name speaks of a date or a time alone.
        QCOMPARE(rows[0],
                 (QStringList{"Hello", "1", "Hello", "2021-12-02 00:00:00", "2021-12-02 00:00:00",
                              "2021-12-02 00:00:00", "1", "1", "Hello"}));
        // A line break inside a field stays in it, as carriage return and line feed, and does not
        // start a new model.
        QCOMPARE(rows[5].mid(0, 3), (QStringList{"No new line", "6", "New line\r\nin field"}));
    }

    void importsAnAceFileKeepingTheFirstRowOfEachModel()
    {
        Line line;
        const QString ace = jetTestFile("ASampleDatabase.accdb");
        // Without --strict a repeated model is no failure: the exit code stays 0 and the rows left
        // out are told on standard error.
        const Run run = kvllabel({"db", "import", line.folder.path(), ace, "--table", "Asset Items",
                                  "--columns", assetColumns});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines,
                 QStringList{"imported 17 models; 48 left out (listed on standard error)"});

        // The first row of each model, letter case of ASCII letters ignored ("220zx" of rows
        // 13 and 14 is the "220ZX" of row 1), as the old lookup found it.
        const QList<QStringList> source = exported(ace, "Asset Items", assetColumns.split(','));
        QCOMPARE(source.size(), 65);
        // Row numbers count from 1, as in the messages, so row 65 is source[64]. The 17 kept and
        // the 48 left out make up the 65 rows of the table.
        const QList<int> kept{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 18, 19, 20, 24, 25, 28, 65};
        QList<QStringList> expected;
        for (int row : kept)
            expected << source[row - 1];
        const QList<QStringList> stored = masterRows(line.database());
        QCOMPARE(stored.size(), 17);
        // mid(2, 6) compares the fields 2 to 7 and so passes over Cost at 1 and Acquired at 8. The
        // model at 0 is checked by itself.
        for (qsizetype i = 0; i < stored.size(); ++i) {
            // Money and dates are written by each reader in its own form.
            QCOMPARE(stored[i].mid(2, 6), expected[i].mid(2, 6));
            QCOMPARE(stored[i][0], expected[i][0]);
        }

        const QStringList leftOut = leftOutLines(run.errors);
        QCOMPARE(leftOut.size(), 48);
        QCOMPARE(leftOut.first(), QStringLiteral("row 7 of the table Asset Items: the model "
                                                 "\"GasRiser\" repeats row 3 of the table "
                                                 "Asset Items"));
        QVERIFY2(leftOut.contains(QStringLiteral("row 13 of the table Asset Items: the model "
                                                 "\"220zx\" repeats row 1 of the table Asset "
                                                 "Items")),
                 qPrintable(run.errors));
        QVERIFY2(run.errors.contains(ace), qPrintable(run.errors));
        // The reported numbers must rise strictly and name no kept row. With 48 lines, 65 rows and
        // 17 kept, that means each remaining row is listed exactly once.
        int row = 0;
        for (const QString& line : leftOut) {
            // The second word of the line: "row 7 of the table" gives 7.
            const int now = line.section(' ', 1, 1).toInt();
            QVERIFY2(now > row && !kept.contains(now), qPrintable(line));
            row = now;
        }
    }

    void importAndConvertLeaveOutRepeatedAndBlankModels()
    {
        TestFolder source;
        QVERIFY(writeJetWithRepeatedModels(source.file("old.mdb")));
        // The fixture as mdbtools reads it.
        const QList<QStringList> rows =
            exported(source.file("old.mdb"), "DateTest", {"IDCol", "ShortTextCol"});
        // Pins down what the expectations below rest on: row 2 holds nothing but blanks, and rows
        // 3 and 4 differ in letter case alone.
        QCOMPARE(rows, (QList<QStringList>{{"1", "Hello"},
                                           {"2", "         "},
                                           {"3", "Pre-1900 years"},
                                           {"4", "PRE-1900 YEARS"},
                                           {"5", "Escaped new line \\r\\n in field"},
                                           {"6", "No new line"}}));
        // Import and convert are held to the same two lines, so their wording and their row
        // numbers must agree.
        const QStringList listed{
            "row 2 of the table DateTest: the model name is empty",
            "row 4 of the table DateTest: the model \"PRE-1900 YEARS\" repeats row 3 of the "
            "table DateTest"};

        Line imported;
        const Run run = kvllabel({"db", "import", imported.folder.path(), source.file("old.mdb"),
                                  "--table", "DateTest", "--columns", dateTestColumns});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines,
                 QStringList{"imported 4 models; 2 left out (listed on standard error)"});
        QCOMPARE(leftOutLines(run.errors), listed);
        QStringList ids;
        // Field 1 is filled from IDCol, so it tells which source row each stored model came from.
        for (const QStringList& row : masterRows(imported.database()))
            ids << row[1];
        QCOMPARE(ids, (QStringList{"1", "3", "5", "6"}));

        // Made without a database, because the Jet file itself takes the name Korvel_DB.mdb.
        Line converted(false);
        converted.folder.write("Korvel_DB.mdb", readAll(source.file("old.mdb")));
        const Run convert = kvllabel({"db", "convert", converted.folder.path(), "--table",
                                      "DateTest", "--columns", dateTestColumns});
        QCOMPARE(convert.exitCode, 0);
        QVERIFY2(convert.lines.value(0).contains(
                     ": 4 models, 2 rows left out (listed on standard error); the Access file"),
                 qPrintable(convert.lines.join('\n')));
        QCOMPARE(leftOutLines(convert.errors), listed);
        // Both ways of bringing the file over must end with the same rows in the same order.
        QCOMPARE(masterRows(converted.database()), masterRows(imported.database()));

        // The model prints from the first of its rows, whatever case the scan has.
        const Run print = kvllabel({"print", converted.folder.path(), "pre-1900 YEARS", "--output",
                                    converted.folder.file("label.png")});
        QCOMPARE(print.lines, QStringList{"OK"});

        // --strict refuses the same file and leaves the folder as it was.
        Line strict(false);
        strict.folder.write("Korvel_DB.mdb", readAll(source.file("old.mdb")));
        // Taken after the Jet file is in place and before the run, so that anything the refused
        // conversion left behind shows up as an extra name.
        const QStringList files = entries(strict.folder.path());
        const Run refused = kvllabel({"db", "convert", strict.folder.path(), "--strict", "--table",
                                      "DateTest", "--columns", dateTestColumns});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.errors.contains("row 2 of the table DateTest: the model name is empty"),
                 qPrintable(refused.errors));
        QCOMPARE(entries(strict.folder.path()), files);
        QCOMPARE(readAll(strict.database()), readAll(source.file("old.mdb")));
    }

    void convertsAnAceFolderDatabase()
    {
        Line line(false);
        line.folder.write("Korvel_DB.mdb", readAll(jetTestFile("ASampleDatabase.accdb")));
        const Run convert = kvllabel({"db", "convert", line.folder.path(), "--table", "Asset Items",
                                      "--columns", assetColumns});
        QCOMPARE(convert.exitCode, 0);
        QVERIFY2(convert.lines.value(0).contains(": 17 models, 48 rows left out"),
                 qPrintable(convert.lines.join('\n')));
        // The Access file is kept under the second name, byte for byte.
        QCOMPARE(readAll(line.database() + ".jet"), readAll(jetTestFile("ASampleDatabase.accdb")));
        QCOMPARE(masterRows(line.database()).size(), 17);
    }

    void convertRemovesOnlyTheScratchFilesOfInterruptedRuns_data()
    {
        QTest::addColumn<QString>("database"); // "jet" or "model": what Korvel_DB.mdb is
        QTest::addColumn<bool>("held");        // another run holds the folder
        QTest::newRow("jet file") << "jet" << false;
        QTest::newRow("model file") << "model" << false;
        QTest::newRow("jet file, another run at work") << "jet" << true;
    }

    // What an interrupted conversion left beside the file goes at the next one; names that only
    // look alike stay, and nothing goes while another run works in the folder.
    void convertRemovesOnlyTheScratchFilesOfInterruptedRuns()
    {
        QFETCH(QString, database);
        QFETCH(bool, held);
        // For "model" db init makes the database, so the conversion itself has nothing to do and
        // yet must clear the old scratch files.
        Line line(database == QLatin1String("model"));
        if (database == QLatin1String("jet"))
            line.folder.write("Korvel_DB.mdb", readAll(jetTestFile("ASampleDatabase.accdb")));
        // These names show the full pattern: the database name, six letters or digits, then .tmp,
        // with -journal behind it where SQLite had a journal open.
        const QStringList left{"Korvel_DB.mdb.aB3xY9.tmp", "Korvel_DB.mdb.aB3xY9.tmp-journal",
                               "Korvel_DB.mdb.Q0q0Q0.tmp"};
        // Each name misses the pattern in one way: five characters in place of six, more text
        // after .tmp, a lower-case database name, a hyphen among the six, another base name, and
        // the ending -wal.
        const QStringList alike{"Korvel_DB.mdb.aB3xY.tmp",  "Korvel_DB.mdb.aB3xY9.tmp.keep",
                                "korvel_db.mdb.aB3xY9.tmp", "Korvel_DB.mdb.aB-xY9.tmp",
                                "models.aB3xY9.tmp",        "Korvel_DB.mdb.aB3xY9.tmp-wal"};
        for (const QString& name : left + alike)
            line.folder.write(name, "left");
        const QByteArray before = readAll(line.database());

        // Stands in for another run by locking the folder itself. flock() belongs to this opening
        // of the folder, so kvllabel, which opens it anew, meets the lock as a stranger's. With
        // LOCK_NB a lock that cannot be had fails the test at once instead of hanging it.
        const int fd = ::open(QFile::encodeName(line.folder.path()).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        if (held)
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        // Runs while the descriptor is still open: closing it gives up the lock, so that has to
        // wait until the command has ended.
        const Run convert = kvllabel({"db", "convert", line.folder.path(), "--table", "Asset Items",
                                      "--columns", assetColumns});
        ::close(fd);

        // Collects the names that must survive: the lookalikes in any case, and the real scratch
        // files too when the folder was held.
        QStringList stay = alike;
        if (held) {
            QCOMPARE(convert.exitCode, 1);
            QVERIFY2(convert.errors.contains("another db init or db convert is working"),
                     qPrintable(convert.errors));
            QCOMPARE(readAll(line.database()), before);
            stay += left;
        } else {
            QCOMPARE(convert.exitCode, 0);
            // What is deleted is also told, one line for each file with its full path.
            for (const QString& name : left)
                QVERIFY2(convert.lines.contains("removed " + line.folder.file(name) +
                                                ", left by an interrupted run"),
                         qPrintable(convert.lines.join('\n')));
        }
        // Checks both directions at once: a name outside the list must be gone, one in it must
        // still be there.
        for (const QString& name : left + alike)
            QCOMPARE(QFileInfo::exists(line.folder.file(name)), stay.contains(name));
    }

    // cutTo is the size in bytes to cut the copied file to, with -1 for leaving it whole. The
    // options follow the source path on the command line, and reason is a part of what standard
    // error must say.
    void refusedImportsChangeNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<qint64>("cutTo");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("reason");

        const QStringList customers{"--table", "Customers", "--columns", customerColumns};
        QTest::newRow("truncated") << "nwind.mdb" << qint64(1000000) << customers << "damaged";
        // An empty source name makes the test write 4096 bytes of one value in place of a Jet
        // file.
        QTest::newRow("not a Jet file") << "" << qint64(-1) << customers << "not an Access";
        QTest::newRow("no table Master")
            << "nwind.mdb" << qint64(-1) << QStringList() << "has no table Master";
        // Without --columns the names of Master itself are looked for, and Customers has no Model.
        QTest::newRow("columns not in the table")
            << "nwind.mdb" << qint64(-1) << QStringList{"--table", "Customers"}
            << "has no column Model";
        // section(',', 0, 7) keeps the first eight of the nine names, one short of what Master
        // needs.
        QTest::newRow("eight columns")
            << "nwind.mdb" << qint64(-1)
            << QStringList{"--table", "Customers", "--columns", customerColumns.section(',', 0, 7)}
            << "8 source columns";
        // Orders repeats a customer for each of its orders, so CustomerID cannot serve as the
        // model under --strict: row 10 comes back to the MEREP of row 3.
        QTest::newRow("repeated model, --strict")
            << "nwind.mdb" << qint64(-1)
            << QStringList{"--table", "Orders", "--columns",
                           "CustomerID,OrderID,EmployeeID,OrderDate,RequiredDate,ShippedDate,"
                           "ShipVia,Freight,ShipName",
                           "--strict"}
            << "row 10 of the table Orders: the model \"MEREP\" repeats row 3 of";
        // Region is null for some customers and is read as an empty text, which makes a blank
        // model. With --strict in front of the other options this also shows that their order is
        // free.
        QTest::newRow("blank model, --strict first")
            << "nwind.mdb" << qint64(-1)
            << QStringList{"--strict", "--table", "Customers", "--columns",
                           "Region,CompanyName,ContactName,ContactTitle,Address,City,CustomerID,"
                           "PostalCode,Country"}
            << "model name is empty";
        QTest::newRow("repeated model, ACE, --strict")
            << "ASampleDatabase.accdb" << qint64(-1)
            << QStringList{"--table", "Asset Items", "--strict", "--columns", assetColumns}
            << "row 7 of the table Asset Items: the model \"GasRiser\" repeats row 3";
        // There is no --strict here: a model repeated inside the source is merely left out, but
        // one that the database already holds refuses the whole import. The stored name is in
        // lower case, so letter case does not hide the clash.
        QTest::newRow("a model already in the database")
            << "ASampleDatabase.accdb" << qint64(-1)
            << QStringList{"--table", "Asset Items", "--columns",
                           "Make,Cost,Warranty,Asset No,Supplier No,Tax Scale,Serial No,"
                           "Description,Acquired"}
            << "row 1 of the table Asset Items: the model \"GEO Rocket\" is already in the "
               "database";
        // Picture holds binary data, which cannot be stored as a text of Master.
        QTest::newRow("picture column")
            << "nwind.mdb" << qint64(-1)
            << QStringList{"--table", "Categories", "--columns",
                           "CategoryName,Picture,CategoryID,CategoryID,CategoryID,CategoryID,"
                           "CategoryID,Description,CategoryID"}
            << "no text form";
    }

    void refusedImportsChangeNothing()
    {
        QFETCH(QString, source);
        QFETCH(qint64, cutTo);
        QFETCH(QStringList, options);
        QFETCH(QString, reason);

        Line line;
        // Models that the Make column of the ACE file names.
        kvl::test::insertRows(line.database(), {kvl::test::modelRow("geo rocket")});
        line.folder.write("old.mdb", source.isEmpty() ? QByteArray(4096, '\x7f')
                                                      : readAll(jetTestFile(source)));
        if (cutTo >= 0)
            QVERIFY(QFile::resize(line.folder.file("old.mdb"), cutTo));
        // Taken after the seeding and the cutting, so any difference later comes from the command.
        const QByteArray before = readAll(line.database());
        const QStringList files = entries(line.folder.path());

        const Run run = kvllabel(
            QStringList{"db", "import", line.folder.path(), line.folder.file("old.mdb")} + options);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(reason), qPrintable(run.errors));
        // A refusal writes nothing to standard output, so a script that reads it cannot take the
        // run for an import.
        QVERIFY(run.lines.isEmpty());
        QCOMPARE(readAll(line.database()), before);
        QCOMPARE(entries(line.folder.path()), files);
    }

    void refusesUnknownOrIncompleteOptions_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("named");
        // Exit code 2 is expected for all of these rows, and the message must name the faulty word
        // itself, so that the user can find it in a long command.
        QTest::newRow("import, misspelt")
            << "import" << QStringList{"--tabel", "Customers"} << "Unknown option 'tabel'";
        QTest::newRow("import, no value")
            << "import" << QStringList{"--table"} << "Missing value after '--table'";
        QTest::newRow("import, value alone")
            << "import" << QStringList{"Customers"} << "unknown or incomplete option Customers";
        // One good option does not carry the other: the command must stop before it opens the
        // source.
        QTest::newRow("import, one good, one not")
            << "import" << QStringList{"--table", "Customers", "--colums", customerColumns}
            << "Unknown option 'colums'";
        QTest::newRow("convert, misspelt")
            << "convert" << QStringList{"--column", customerColumns} << "Unknown option 'column'";
        QTest::newRow("convert, no value")
            << "convert" << QStringList{"--columns"} << "Missing value after '--columns'";
    }

    void refusesUnknownOrIncompleteOptions()
    {
        QFETCH(QString, verb);
        QFETCH(QStringList, options);
        QFETCH(QString, named);
        // Each verb gets a folder in which it could start work, a model database for import and a
        // Jet file for convert, so the refusal can come from the options alone.
        Line line(verb == "import");
        if (verb == "convert")
            line.folder.write("Korvel_DB.mdb", readAll(jetTestFile("nwind.mdb")));
        const QByteArray before = readAll(line.database());
        const QStringList files = entries(line.folder.path());

        // import takes the source file as a further argument after the folder; convert works on
        // the folder's own database.
        QStringList args{"db", verb, line.folder.path()};
        if (verb == "import")
            args << jetTestFile("nwind.mdb");
        const Run run = kvllabel(args + options);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errors.contains(named), qPrintable(run.errors));
        QVERIFY2(run.errors.contains("Try 'kvllabel db --help'"), qPrintable(run.errors));
        QVERIFY(run.lines.isEmpty());
        QCOMPARE(readAll(line.database()), before);
        QCOMPARE(entries(line.folder.path()), files);
    }

    void jetDatabaseIsNamedWhereTheUserLooks()
    {
        Line line(false);
        line.folder.write("Korvel_DB.mdb", readAll(jetTestFile("nwind.mdb")));
        // The hint is the command to type, with this folder already filled in.
        const QString hint = QStringLiteral("kvllabel db convert ") + line.folder.path();

        // The control's own answer stays "" with "16".
        const Run print = kvllabel(
            {"print", line.folder.path(), "ALFKI", "--output", line.folder.file("label.png")});
        QCOMPARE(print.exitCode, 1);
        QCOMPARE(print.lines, (QStringList{"", "16"}));
        QVERIFY2(print.errors.contains(hint), qPrintable(print.errors));

        const Run list = kvllabel({"db", "list", line.folder.path()});
        QCOMPARE(list.exitCode, 1);
        QVERIFY2(list.errors.contains(hint), qPrintable(list.errors));

        const Run status = kvllabel({"status", line.folder.path()});
        QVERIFY2(status.errors.contains(hint), qPrintable(status.errors));

        // With the display variables taken out, models must still give the hint on standard error,
        // so a user on a bare terminal gets to see it.
        QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            noDisplay.remove(QString::fromLatin1(name));
        const Run models = kvllabel({"models", line.folder.path()}, noDisplay);
        QVERIFY2(models.errors.contains(hint), qPrintable(models.errors));

        // A model database says nothing of the sort.
        Line converted;
        QVERIFY(!kvllabel({"db", "list", converted.folder.path()}).errors.contains("Jet"));
    }

    void convertTurnsTheFolderDatabaseIntoOneThatPrints()
    {
        Line line(false);
        line.folder.write("Korvel_DB.mdb", readAll(jetTestFile("nwind.mdb")));
        // Group write is a right that a newly made file does not get under the usual umask. The
        // comparison further down thus shows that the new database took its permissions from the
        // old file.
        QFile::setPermissions(line.database(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::WriteGroup);
        const QByteArray jet = readAll(line.database());

        const Run convert = kvllabel({"db", "convert", line.folder.path(), "--table", "Customers",
                                      "--columns", customerColumns});
        QCOMPARE(convert.exitCode, 0);
        QVERIFY2(convert.lines.value(0).contains("91 models"),
                 qPrintable(convert.lines.join('\n')));
        // The exact list of entries: the converted database and the kept Access file, and no
        // scratch file beside them.
        QCOMPARE(entries(line.folder.path()),
                 (QStringList{"Korvel_DB.mdb", "Korvel_DB.mdb.jet", "info.ini", "logo.png"}));
        QCOMPARE(readAll(line.database() + ".jet"), jet);
        QCOMPARE(masterRows(line.database()),
                 exported(jetTestFile("nwind.mdb"), "Customers", customerColumns.split(',')));
        // The mask keeps the bits for user, group and others and drops Qt's separate set for the
        // owner.
        QCOMPARE(QFileInfo(line.database()).permissions() & 0x0fff,
                 QFileInfo(line.database() + ".jet").permissions() & 0x0fff);

        const Run print = kvllabel(
            {"print", line.folder.path(), "ALFKI", "--output", line.folder.file("label.png")});
        QCOMPARE(print.lines, QStringList{"OK"});
        QCOMPARE(print.exitCode, 0);
        QVERIFY(QFileInfo(line.folder.file("label.png")).size() > 0);
        // The advice to convert must be gone now that the file is a model database.
        QVERIFY(!print.errors.contains("convert"));
        // Takes the image away so that the last list of entries shows just what the commands
        // themselves keep in the folder.
        QFile::remove(line.folder.file("label.png"));

        // Again: nothing to do, nothing changed.
        const QByteArray sqlite = readAll(line.database());
        // Run without --table and --columns: a file that is already converted needs neither, and
        // the command must still succeed.
        const Run again = kvllabel({"db", "convert", line.folder.path()});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.lines.value(0).contains("nothing to do"),
                 qPrintable(again.lines.join('\n')));
        QCOMPARE(readAll(line.database()), sqlite);
        QCOMPARE(readAll(line.database() + ".jet"), jet);
        // The example line keeps a journal: the label above wrote it.
        QCOMPARE(entries(line.folder.path()),
                 (QStringList{"Korvel_DB.mdb", "Korvel_DB.mdb.jet", "Korvel_Journal.db", "info.ini",
                              "logo.png"}));
    }

    void refusedConversionsLeaveTheFolderAsItWas_data()
    {
        QTest::addColumn<qint64>("cutTo");
        QTest::addColumn<bool>("backupExists");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("reason");
        const QStringList customers{"--table", "Customers", "--columns", customerColumns};
        // 489 times 2048 is 1001472 bytes, so the file ends on a multiple of 2048, while the
        // import test cuts at 1000000 in the middle of such a block. Both must be told as damage.
        QTest::newRow("truncated") << qint64(489 * 2048) << false << customers << "damaged";
        // An older copy under the .jet name is not overwritten; the conversion stops instead, and
        // the test checks that copy's contents too.
        QTest::newRow("backup name taken") << qint64(-1) << true << customers << "already exists";
        QTest::newRow("no table Master")
            << qint64(-1) << false << QStringList() << "has no table Master";
        // Many orders go to the same country, so ShipCountry as the model is bound to repeat.
        QTest::newRow("repeated model, --strict")
            << qint64(-1) << false
            << QStringList{"--table", "Orders", "--columns",
                           "ShipCountry,OrderID,EmployeeID,OrderDate,RequiredDate,ShippedDate,"
                           "ShipVia,Freight,ShipName",
                           "--strict"}
            << "repeats row";
    }

    void refusedConversionsLeaveTheFolderAsItWas()
    {
        QFETCH(qint64, cutTo);
        QFETCH(bool, backupExists);
        QFETCH(QStringList, options);
        QFETCH(QString, reason);

        Line line(false);
        line.folder.write("Korvel_DB.mdb", readAll(jetTestFile("nwind.mdb")));
        if (cutTo >= 0)
            QVERIFY(QFile::resize(line.database(), cutTo));
        if (backupExists)
            line.folder.write("Korvel_DB.mdb.jet", "an earlier copy");
        // Taken once the cut file and the earlier copy are in place, so both belong to the state
        // that must come through unchanged.
        const QStringList files = entries(line.folder.path());
        const QByteArray before = readAll(line.database());

        const Run run = kvllabel(QStringList{"db", "convert", line.folder.path()} + options);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(reason), qPrintable(run.errors));
        QCOMPARE(entries(line.folder.path()), files);
        QCOMPARE(readAll(line.database()), before);
        if (backupExists)
            QCOMPARE(readAll(line.database() + ".jet"), QByteArray("an earlier copy"));
    }

    void convertFinishesAnInterruptedConversion()
    {
        // Stopped after the Jet file got its second name, before the new database took the
        // first: both names hold the Jet file.
        Line line(false);
        line.folder.write("Korvel_DB.mdb", readAll(jetTestFile("nwind.mdb")));
        // A hard link gives one file two names, the very state described above. It differs from
        // the refused case "backup name taken", where the .jet name holds some other content: here
        // the conversion must carry on.
        QCOMPARE(::link(QFile::encodeName(line.database()).constData(),
                        QFile::encodeName(line.database() + ".jet").constData()),
                 0);
        const Run convert = kvllabel({"db", "convert", line.folder.path(), "--table", "Customers",
                                      "--columns", customerColumns});
        QCOMPARE(convert.exitCode, 0);
        QCOMPARE(masterRows(line.database()).size(), 91);
        QCOMPARE(readAll(line.database() + ".jet"), readAll(jetTestFile("nwind.mdb")));
        // Finishing the job leaves the same four entries as an undisturbed conversion does.
        QCOMPARE(entries(line.folder.path()),
                 (QStringList{"Korvel_DB.mdb", "Korvel_DB.mdb.jet", "info.ini", "logo.png"}));
    }

    void convertRefusesFolderWithoutModelDatabase()
    {
        // The folder has the layout but nothing under the database name, so convert must report
        // the missing file and not make an empty one pass for a result.
        Line line(false);
        const Run none = kvllabel({"db", "convert", line.folder.path()});
        QCOMPARE(none.exitCode, 1);
        QVERIFY2(none.errors.contains("not found"), qPrintable(none.errors));

        // Now a file is there but is of neither kind. It must be refused with a reason and left
        // byte for byte as it was, since it may be something the user still needs.
        line.folder.write("Korvel_DB.mdb", "neither Access nor a model database");
        const Run neither = kvllabel({"db", "convert", line.folder.path()});
        QCOMPARE(neither.exitCode, 1);
        QVERIFY(!neither.errors.isEmpty());
        QCOMPARE(readAll(line.database()), QByteArray("neither Access nor a model database"));
    }
};

QTEST_GUILESS_MAIN(TestJetCli)
#include "tst_jetcli.moc"
