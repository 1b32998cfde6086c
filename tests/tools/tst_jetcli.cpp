// Bringing a line's old Access (Jet) model file over with the kvllabel command line, on real
// Jet files, checked against mdbtools' own export program.

#include "tests/support/MdbTools.h"
#include "tests/support/TestFolder.h"
#include "tests/tools/CliRun.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <unistd.h>

using namespace kvl::test;

namespace
{

// Every row of Master, read straight from the file, bypassing the classes under test.
QList<QStringList> masterRows(const QString& path)
{
    QList<QStringList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("select * from Master order by rowid"));
            while (q.next()) {
                QStringList row;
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
    const QList<QStringList> records = mdbExport(file, table, {"-b", "strip"});
    QList<QStringList> rows;
    for (qsizetype r = 1; r < records.size(); ++r) {
        QStringList row;
        for (const QString& column : columns)
            row << records[r].value(records.first().indexOf(column));
        rows << row;
    }
    return rows;
}

const QString customerColumns = QStringLiteral(
    "CustomerID,CompanyName,ContactName,ContactTitle,Address,City,Region,PostalCode,Country");

// A line folder with the example layout and a database made by db init.
struct Line {
    TestFolder folder;
    explicit Line(bool withDatabase = true)
    {
        folder.copyExampleLayout();
        if (withDatabase)
            kvllabel({"db", "init", folder.path()});
    }
    QString database() const { return folder.file(QStringLiteral("Korvel_DB.mdb")); }
};

} // namespace

class TestJetCli : public QObject
{
    Q_OBJECT

private slots:
    void importsTablesOfJet3AndJet4Files()
    {
        Line line;
        // Recognised by its signature, whatever its name.
        line.folder.write("models.dat", readAll(jetTestFile("nwind.mdb")));
        const Run jet3 =
            kvllabel({"db", "import", line.folder.path(), line.folder.file("models.dat"), "--table",
                      "customers", "--columns", customerColumns});
        QCOMPARE(jet3.exitCode, 0);
        QCOMPARE(jet3.lines, QStringList{"imported 91 models"});
        const QList<QStringList> customers =
            exported(jetTestFile("nwind.mdb"), "Customers", customerColumns.split(','));
        QCOMPARE(customers.size(), 91);
        QCOMPARE(masterRows(line.database()), customers);
        // Jet 3 texts in the file's code page; a null Region as an empty text.
        const auto ocean = std::find_if(customers.begin(), customers.end(),
                                        [](const QStringList& row) { return row[0] == "OCEAN"; });
        QVERIFY(ocean != customers.end());
        QCOMPARE(ocean->at(1), QStringLiteral("Océano Atlántico Ltda."));
        QCOMPARE(ocean->at(6), QString());

        const Run jet4 =
            kvllabel({"db", "import", line.folder.path(), jetTestFile("DateTestDatabase.mdb"),
                      "--table", "DateTest", "--columns",
                      "ShortTextCol,IDCol,LongTextCol,DateTimeCol,DateCol,TimeCol,"
                      "IDCol,IDCol,ShortTextCol"});
        QCOMPARE(jet4.exitCode, 0);
        QCOMPARE(jet4.lines, QStringList{"imported 6 models"});
        const QList<QStringList> rows = masterRows(line.database()).mid(91);
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[0],
                 (QStringList{"Hello", "1", "Hello", "2021-12-02 00:00:00", "2021-12-02 00:00:00",
                              "2021-12-02 00:00:00", "1", "1", "Hello"}));
        QCOMPARE(rows[5].mid(0, 3), (QStringList{"No new line", "6", "New line\r\nin field"}));
    }

    void refusedImportsChangeNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<qint64>("cutTo");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("reason");

        const QStringList customers{"--table", "Customers", "--columns", customerColumns};
        QTest::newRow("truncated") << "nwind.mdb" << qint64(1000000) << customers << "damaged";
        QTest::newRow("not a Jet file") << "" << qint64(-1) << customers << "not an Access";
        QTest::newRow("no table Master")
            << "nwind.mdb" << qint64(-1) << QStringList() << "has no table Master";
        QTest::newRow("columns not in the table")
            << "nwind.mdb" << qint64(-1) << QStringList{"--table", "Customers"}
            << "has no column Model";
        QTest::newRow("eight columns")
            << "nwind.mdb" << qint64(-1)
            << QStringList{"--table", "Customers", "--columns", customerColumns.section(',', 0, 7)}
            << "8 source columns";
        QTest::newRow("repeated model")
            << "nwind.mdb" << qint64(-1)
            << QStringList{"--table", "Orders", "--columns",
                           "CustomerID,OrderID,EmployeeID,OrderDate,RequiredDate,ShippedDate,"
                           "ShipVia,Freight,ShipName"}
            << "repeats row";
        QTest::newRow("blank model")
            << "nwind.mdb" << qint64(-1)
            << QStringList{"--table", "Customers", "--columns",
                           "Region,CompanyName,ContactName,ContactTitle,Address,City,CustomerID,"
                           "PostalCode,Country"}
            << "model name is empty";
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
        line.folder.write("old.mdb", source.isEmpty() ? QByteArray(4096, '\x7f')
                                                      : readAll(jetTestFile(source)));
        if (cutTo >= 0)
            QVERIFY(QFile::resize(line.folder.file("old.mdb"), cutTo));
        const QByteArray before = readAll(line.database());
        const QStringList files = entries(line.folder.path());

        const Run run = kvllabel(
            QStringList{"db", "import", line.folder.path(), line.folder.file("old.mdb")} + options);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(reason), qPrintable(run.errors));
        QVERIFY(run.lines.isEmpty());
        QCOMPARE(readAll(line.database()), before);
        QCOMPARE(entries(line.folder.path()), files);
    }

    void refusesUnknownOrIncompleteOptions_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("named");
        QTest::newRow("import, misspelt")
            << "import" << QStringList{"--tabel", "Customers"} << "--tabel";
        QTest::newRow("import, no value") << "import" << QStringList{"--table"} << "--table";
        QTest::newRow("import, value alone") << "import" << QStringList{"Customers"} << "Customers";
        QTest::newRow("import, one good, one not")
            << "import" << QStringList{"--table", "Customers", "--colums", customerColumns}
            << "--colums";
        QTest::newRow("convert, misspelt")
            << "convert" << QStringList{"--column", customerColumns} << "--column";
        QTest::newRow("convert, no value") << "convert" << QStringList{"--columns"} << "--columns";
    }

    void refusesUnknownOrIncompleteOptions()
    {
        QFETCH(QString, verb);
        QFETCH(QStringList, options);
        QFETCH(QString, named);
        Line line(verb == "import");
        if (verb == "convert")
            line.folder.write("Korvel_DB.mdb", readAll(jetTestFile("nwind.mdb")));
        const QByteArray before = readAll(line.database());
        const QStringList files = entries(line.folder.path());

        QStringList args{"db", verb, line.folder.path()};
        if (verb == "import")
            args << jetTestFile("nwind.mdb");
        const Run run = kvllabel(args + options);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errors.contains("unknown or incomplete option " + named),
                 qPrintable(run.errors));
        QVERIFY2(run.errors.contains("usage:"), qPrintable(run.errors));
        QVERIFY(run.lines.isEmpty());
        QCOMPARE(readAll(line.database()), before);
        QCOMPARE(entries(line.folder.path()), files);
    }

    void jetDatabaseIsNamedWhereTheUserLooks()
    {
        Line line(false);
        line.folder.write("Korvel_DB.mdb", readAll(jetTestFile("nwind.mdb")));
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
        QFile::setPermissions(line.database(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::WriteGroup);
        const QByteArray jet = readAll(line.database());

        const Run convert = kvllabel({"db", "convert", line.folder.path(), "--table", "Customers",
                                      "--columns", customerColumns});
        QCOMPARE(convert.exitCode, 0);
        QVERIFY2(convert.lines.value(0).contains("91 models"),
                 qPrintable(convert.lines.join('\n')));
        QCOMPARE(entries(line.folder.path()),
                 (QStringList{"Korvel_DB.mdb", "Korvel_DB.mdb.jet", "info.ini", "logo.png"}));
        QCOMPARE(readAll(line.database() + ".jet"), jet);
        QCOMPARE(masterRows(line.database()),
                 exported(jetTestFile("nwind.mdb"), "Customers", customerColumns.split(',')));
        QCOMPARE(QFileInfo(line.database()).permissions() & 0x0fff,
                 QFileInfo(line.database() + ".jet").permissions() & 0x0fff);

        const Run print = kvllabel(
            {"print", line.folder.path(), "ALFKI", "--output", line.folder.file("label.png")});
        QCOMPARE(print.lines, QStringList{"OK"});
        QCOMPARE(print.exitCode, 0);
        QVERIFY(QFileInfo(line.folder.file("label.png")).size() > 0);
        QVERIFY(!print.errors.contains("convert"));
        QFile::remove(line.folder.file("label.png"));

        // Again: nothing to do, nothing changed.
        const QByteArray sqlite = readAll(line.database());
        const Run again = kvllabel({"db", "convert", line.folder.path()});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.lines.value(0).contains("nothing to do"),
                 qPrintable(again.lines.join('\n')));
        QCOMPARE(readAll(line.database()), sqlite);
        QCOMPARE(readAll(line.database() + ".jet"), jet);
        QCOMPARE(entries(line.folder.path()),
                 (QStringList{"Korvel_DB.mdb", "Korvel_DB.mdb.jet", "info.ini", "logo.png"}));
    }

    void refusedConversionsLeaveTheFolderAsItWas_data()
    {
        QTest::addColumn<qint64>("cutTo");
        QTest::addColumn<bool>("backupExists");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("reason");
        const QStringList customers{"--table", "Customers", "--columns", customerColumns};
        QTest::newRow("truncated") << qint64(489 * 2048) << false << customers << "damaged";
        QTest::newRow("backup name taken") << qint64(-1) << true << customers << "already exists";
        QTest::newRow("no table Master")
            << qint64(-1) << false << QStringList() << "has no table Master";
        QTest::newRow("repeated model")
            << qint64(-1) << false
            << QStringList{"--table", "Orders", "--columns",
                           "ShipCountry,OrderID,EmployeeID,OrderDate,RequiredDate,ShippedDate,"
                           "ShipVia,Freight,ShipName"}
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
        QCOMPARE(::link(QFile::encodeName(line.database()).constData(),
                        QFile::encodeName(line.database() + ".jet").constData()),
                 0);
        const Run convert = kvllabel({"db", "convert", line.folder.path(), "--table", "Customers",
                                      "--columns", customerColumns});
        QCOMPARE(convert.exitCode, 0);
        QCOMPARE(masterRows(line.database()).size(), 91);
        QCOMPARE(readAll(line.database() + ".jet"), readAll(jetTestFile("nwind.mdb")));
        QCOMPARE(entries(line.folder.path()),
                 (QStringList{"Korvel_DB.mdb", "Korvel_DB.mdb.jet", "info.ini", "logo.png"}));
    }

    void convertRefusesFolderWithoutModelDatabase()
    {
        Line line(false);
        const Run none = kvllabel({"db", "convert", line.folder.path()});
        QCOMPARE(none.exitCode, 1);
        QVERIFY2(none.errors.contains("not found"), qPrintable(none.errors));

        line.folder.write("Korvel_DB.mdb", "neither Access nor a model database");
        const Run neither = kvllabel({"db", "convert", line.folder.path()});
        QCOMPARE(neither.exitCode, 1);
        QVERIFY(!neither.errors.isEmpty());
        QCOMPARE(readAll(line.database()), QByteArray("neither Access nor a model database"));
    }
};

QTEST_GUILESS_MAIN(TestJetCli)
#include "tst_jetcli.moc"
