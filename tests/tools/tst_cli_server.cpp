// The kvllabel command line with lines that keep their models on a real PostgreSQL server.

#include "tests/support/BarcodeReader.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/MdbTools.h"
#include "tests/support/ModelRows.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestFolder.h"
#include "tests/tools/CliRun.h"

#include <QtTest>

#include <algorithm>

using namespace kvl::test;

namespace
{

QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

// The example line folder whose info.ini names a service, and no model file.
struct ServerLine {
    TestFolder folder;
    explicit ServerLine(const QString& service)
    {
        folder.copyExampleLayout(serverSection(service));
    }
};

} // namespace

class TestCliServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cluster.error().isEmpty(), qPrintable(m_cluster.error()));
        const Run init = kvllabel({"db", "init", "--service", m_cluster.service()});
        QCOMPARE(init.lines, QStringList{"created the table Master in service models"});
        QCOMPARE(init.exitCode, 0);
    }

    void initRefusesAnExistingTable()
    {
        const Run again = kvllabel({"db", "init", "--service", m_cluster.service()});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.errors.contains("already exists"), qPrintable(again.errors));
    }

    void copyIsAllOrNothing()
    {
        m_cluster.clearModels();
        ExampleLine line;
        const Run copy = kvllabel({"db", "copy", line.folder.path(), "--service", "models"});
        QCOMPARE(copy.lines, QStringList{"copied 6 models to service models"});
        const Run fromFile = kvllabel({"db", "list", line.folder.path()});
        const Run fromServer = kvllabel({"db", "list", "--service", "models"});
        QCOMPARE(fromServer.exitCode, 0);
        QCOMPARE(sorted(fromServer.lines), sorted(fromFile.lines));

        // Another line's file that holds one model the server has already: nothing is copied.
        TestFolder other;
        QCOMPARE(kvllabel({"db", "init", other.path()}).exitCode, 0);
        other.write(QStringLiteral("m.csv"), csvHeader() + "KM-NEW-1,1,1,1,1,1,1,new,1\n"
                                                           "km-480b-120h,2,2,2,2,2,2,clash,2\n");
        QCOMPARE(kvllabel({"db", "import", other.path(), other.file("m.csv")}).exitCode, 0);
        const Run refused = kvllabel({"db", "copy", other.path(), "--service", "models"});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.errors.contains("row 2: the model \"km-480b-120h\" is already in the "
                                         "database"),
                 qPrintable(refused.errors));
        QCOMPARE(sorted(kvllabel({"db", "list", "--service", "models"}).lines),
                 sorted(fromFile.lines));

        // The same models straight from the comma-separated file, also all or nothing.
        const Run imported = kvllabel({"db", "import", other.file("m.csv"), "--service", "models"});
        QCOMPARE(imported.exitCode, 1);
        QCOMPARE(kvllabel({"db", "list", "--service", "models"}).lines.size(), 6);

        // An Access file is never read as comma-separated text: it is read as a Jet file, and
        // this one has no table Master.
        const Run jet =
            kvllabel({"db", "import", jetTestFile(QStringLiteral("DateTestDatabase.mdb")),
                      "--service", "models"});
        QVERIFY2(jet.errors.contains("has no table Master"), qPrintable(jet.errors));
        QCOMPARE(jet.exitCode, 1);
        QCOMPARE(kvllabel({"db", "list", "--service", "models"}).lines.size(), 6);
    }

    void exampleLineOnTheFileAndOnOneServiceForTwoLines()
    {
        m_cluster.clearModels();
        ExampleLine fileLine;
        QCOMPARE(
            kvllabel({"db", "import", examplesDir() + "/models.csv", "--service", "models"}).lines,
            QStringList{"imported 6 models"});
        ServerLine first(m_cluster.service()), second(m_cluster.service());
        int n = 0;
        for (TestFolder* folder : {&fileLine.folder, &first.folder, &second.folder}) {
            const QString serial = QStringLiteral("KM480B26120000%1").arg(++n);
            const QString png = folder->file(QStringLiteral("label.png"));
            const Run run = kvllabel(
                {"print", folder->path(), "KM-480B-120H", "--serial", serial, "--output", png});
            QCOMPARE(run.lines, QStringList{"OK"});
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(decodeBarcodes(png), serial);
        }
        QVERIFY(!QFileInfo::exists(first.folder.file(QStringLiteral("Korvel_DB.mdb"))));
    }

    void wrongPasswordIsNeverShown()
    {
        const QString wrong = QStringLiteral("wrong-secret-91a7c3");
        m_cluster.addWrongPasswordService(wrong);
        ServerLine line(QStringLiteral("wrongpw"));
        const Run print = kvllabel({"print", line.folder.path(), "KM-480B-120H", "--output",
                                    line.folder.file(QStringLiteral("label.png"))});
        QCOMPARE(print.lines, (QStringList{"", "16"}));
        QCOMPARE(print.exitCode, 1);
        const Run list = kvllabel({"db", "list", "--service", "wrongpw"});
        QCOMPARE(list.exitCode, 1);
        QVERIFY2(list.errors.contains("password authentication failed"), qPrintable(list.errors));
        for (const Run& run : {print, list}) {
            const QString all = run.lines.join(QLatin1Char('\n')) + run.errors;
            QVERIFY(!all.contains(wrong));
            QVERIFY(!all.contains(m_cluster.linePassword()));
        }
    }

private:
    PgCluster m_cluster;
};

QTEST_GUILESS_MAIN(TestCliServer)
#include "tst_cli_server.moc"
