// An old line's Access (Jet) models imported straight into a real PostgreSQL model server.

#include "tests/support/MdbTools.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestFolder.h"
#include "tests/tools/CliRun.h"

#include <QtTest>

using namespace kvl::test;

namespace
{

const QString nwind = jetTestFile(QStringLiteral("nwind.mdb"));
const QString customerColumns = QStringLiteral(
    "CustomerID,CompanyName,ContactName,ContactTitle,Address,City,Region,PostalCode,Country");

// The first column of every record of a table, as mdb-export reads it.
QStringList exportedFirstColumn(const QString& table)
{
    QStringList first;
    for (const QStringList& record : mdbExport(nwind, table, {"-H"}))
        first << record.first();
    return first;
}

} // namespace

class TestJetCliServer : public QObject
{
    Q_OBJECT

private slots:
    void importsIntoTheServerAllOrNothing()
    {
        QVERIFY2(m_cluster.error().isEmpty(), qPrintable(m_cluster.error()));
        QCOMPARE(kvllabel({"db", "init", "--service", m_cluster.service()}).exitCode, 0);

        const Run import = kvllabel({"db", "import", nwind, "--service", m_cluster.service(),
                                     "--table", "Customers", "--columns", customerColumns});
        QCOMPARE(import.exitCode, 0);
        QCOMPARE(import.lines, QStringList{"imported 91 models"});
        QStringList models = m_cluster.adminQuery(QStringLiteral("select model from master"));
        QStringList expected = exportedFirstColumn("Customers");
        QCOMPARE(expected.size(), 91);
        models.sort();
        expected.sort();
        QCOMPARE(models, expected);
        QCOMPARE(m_cluster.adminQuery(
                     QStringLiteral("select maxpower || '|' || coalesce(maxsystemvoltage, 'null') "
                                    "from master where model = 'OCEAN'")),
                 QStringList{QStringLiteral("Océano Atlántico Ltda.|")});

        // A second import of models the server holds already adds nothing.
        const Run again = kvllabel({"db", "import", nwind, "--service", m_cluster.service(),
                                    "--table", "Shippers", "--columns",
                                    "CompanyName,ShipperID,ShipperID,ShipperID,ShipperID,"
                                    "ShipperID,ShipperID,Phone,ShipperID"});
        QCOMPARE(again.exitCode, 0);
        const Run clash = kvllabel({"db", "import", nwind, "--service", m_cluster.service(),
                                    "--table", "Shippers", "--columns",
                                    "CompanyName,ShipperID,ShipperID,ShipperID,ShipperID,"
                                    "ShipperID,ShipperID,Phone,ShipperID"});
        QCOMPARE(clash.exitCode, 1);
        QVERIFY2(clash.errors.contains("already in the database"), qPrintable(clash.errors));
        QCOMPARE(m_cluster.adminQuery(QStringLiteral("select count(*) from master")),
                 QStringList{QStringLiteral("94")});
    }

    // The server tells models apart as a line's file does: an ACE table whose Model column
    // repeats models, some in other letter case, comes over with the first row of each.
    void importsAnAceFileKeepingTheFirstRowOfEachModel()
    {
        QVERIFY2(m_cluster.error().isEmpty(), qPrintable(m_cluster.error()));
        kvllabel({"db", "init", "--service", m_cluster.service()}); // made already, or now
        m_cluster.clearModels();
        const QString ace = jetTestFile(QStringLiteral("ASampleDatabase.accdb"));
        const QStringList options{
            "--table", "Asset Items", "--columns",
            "Model,Cost,Warranty,Asset No,Supplier No,Tax Scale,Serial No,Description,Acquired"};

        const Run strict = kvllabel(
            QStringList{"db", "import", ace, "--service", m_cluster.service(), "--strict"} +
            options);
        QCOMPARE(strict.exitCode, 1);
        QVERIFY2(strict.errors.contains("row 7 of the table Asset Items: the model \"GasRiser\" "
                                        "repeats row 3"),
                 qPrintable(strict.errors));
        QCOMPARE(m_cluster.adminQuery(QStringLiteral("select count(*) from master")),
                 QStringList{QStringLiteral("0")});

        const Run run =
            kvllabel(QStringList{"db", "import", ace, "--service", m_cluster.service()} + options);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines,
                 QStringList{"imported 17 models; 48 left out (listed on standard error)"});
        QVERIFY2(run.errors.contains("row 13 of the table Asset Items: the model \"220zx\" "
                                     "repeats row 1"),
                 qPrintable(run.errors));
        QCOMPARE(m_cluster.adminQuery(QStringLiteral("select count(*) from master where model "
                                                     "in ('220ZX', 'GasRiser', 'Cruncher')")),
                 QStringList{QStringLiteral("3")});
    }

    // A line still on its Access file is the one a user copies to the server first: the copy
    // fails, and says how to bring the file over instead of only that it is no database.
    void copyOfAnAccessLineNamesTheConversion()
    {
        QVERIFY2(m_cluster.error().isEmpty(), qPrintable(m_cluster.error()));
        TestFolder line;
        QFile jet(nwind);
        QVERIFY(jet.open(QIODevice::ReadOnly));
        line.write(QStringLiteral("Korvel_DB.mdb"), jet.readAll());
        const Run copy = kvllabel({"db", "copy", line.path(), "--service", m_cluster.service()});
        QCOMPARE(copy.exitCode, 1);
        QVERIFY2(copy.errors.contains(QStringLiteral("kvllabel db convert ") + line.path()),
                 qPrintable(copy.errors));
    }

private:
    PgCluster m_cluster;
};

QTEST_GUILESS_MAIN(TestJetCliServer)
#include "tst_jetcli_server.moc"
