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

// Takes the list by value, so the caller's stays in its order. The model file and the server need
// not list their rows alike; sorting both sides compares the contents, duplicates included.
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

// All tests share one PostgreSQL cluster and the one table Master that initTestCase() makes
// through db init. Tests that need known contents empty the table first with clearModels(), so
// what an earlier one left does not matter. kvllabel runs as a command each time, and its effect
// is read back with db list or checked on a printed label.
class TestCliServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The cluster is a member and has been set up by now, so its error is looked at before
        // anything uses it. When initTestCase() fails, Qt Test skips the test functions instead of
        // letting each fail on a missing server.
        QVERIFY2(m_cluster.error().isEmpty(), qPrintable(m_cluster.error()));
        const Run init = kvllabel({"db", "init", "--service", m_cluster.service()});
        QCOMPARE(init.lines, QStringList{"created the table Master in service models"});
        QCOMPARE(init.exitCode, 0);
    }

    // Leans on the table that initTestCase() made: the same command a second time must fail and
    // say why.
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
        // The source is listed as well, so the server's rows are compared with what was copied and
        // not merely counted. The list also serves below as the state that a refused copy must
        // leave.
        const Run fromFile = kvllabel({"db", "list", line.folder.path()});
        const Run fromServer = kvllabel({"db", "list", "--service", "models"});
        QCOMPARE(fromServer.exitCode, 0);
        QCOMPARE(sorted(fromServer.lines), sorted(fromFile.lines));

        // Another line's file that holds one model the server has already: nothing is copied.
        TestFolder other;
        QCOMPARE(kvllabel({"db", "init", other.path()}).exitCode, 0);
        // The new model stands first and the clashing one second, so a copy that kept rows as it
        // went would leave KM-NEW-1 behind. The clash is in lower case while the server holds
        // KM-480B-120H: models are the same whatever their letter case.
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
        // Still the six of the first copy: the import left no KM-NEW-1 either.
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

    // The same model is printed from a model file and from two folders that share one service, so
    // a second line on the server must work just as the first does.
    void exampleLineOnTheFileAndOnOneServiceForTwoLines()
    {
        m_cluster.clearModels();
        ExampleLine fileLine;
        QCOMPARE(
            kvllabel({"db", "import", examplesDir() + "/models.csv", "--service", "models"}).lines,
            QStringList{"imported 6 models"});
        ServerLine first(m_cluster.service()), second(m_cluster.service());
        // Counted up before use, so the serials end in 1, 2 and 3 and each decoded label can be
        // told from the others.
        int n = 0;
        for (TestFolder* folder : {&fileLine.folder, &first.folder, &second.folder}) {
            const QString serial = QStringLiteral("KM480B26120000%1").arg(++n);
            const QString png = folder->file(QStringLiteral("label.png"));
            const Run run = kvllabel(
                {"print", folder->path(), "KM-480B-120H", "--serial", serial, "--output", png});
            QCOMPARE(run.lines, QStringList{"OK"});
            QCOMPARE(run.exitCode, 0);
            // Compared as a whole: the serial must be the one text that the reader finds on this
            // label.
            QCOMPARE(decodeBarcodes(png), serial);
        }
        // A line on a service must not get a model file of its own beside its info.ini.
        QVERIFY(!QFileInfo::exists(first.folder.file(QStringLiteral("Korvel_DB.mdb"))));
    }

    void modelTooLongForTheServerIsRefusedFirst_data()
    {
        QTest::addColumn<QString>("command"); // "import" or "copy"
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("exitCode");
        // Both commands are tried on each side of the bound, 2692 bytes taken and 2693 refused,
        // because they read from different sources and name the place differently, as a line of
        // the text or a row of the table.
        for (const char* command : {"import", "copy"}) {
            QTest::addRow("%s, the longest", command) << command << 2692 << 0;
            QTest::addRow("%s, one byte more", command) << command << 2693 << 1;
            QTest::addRow("%s, 3 kB", command) << command << 3000 << 1;
        }
    }

    // A model that the server's index cannot hold is refused by name with its length before
    // anything is written; the ones that fit are taken, whatever the letters (these do not
    // compress).
    void modelTooLongForTheServerIsRefusedFirst()
    {
        QFETCH(QString, command);
        QFETCH(int, length);
        QFETCH(int, exitCode);
        m_cluster.clearModels();
        // A generator with a fixed start fills the name, so each run tests the same bytes. The
        // unsigned product wraps at 32 bits by definition, and the shift takes the upper bits
        // because the low ones of such a generator repeat in short cycles. The loop stops at
        // exactly the wanted length, prefix included: 2692 means KM- and 2689 letters.
        QByteArray name = "KM-";
        quint32 x = 12345;
        while (name.size() < length) {
            x = x * 1103515245u + 12345u;
            name += char('A' + (x >> 16) % 26);
        }
        TestFolder folder;
        folder.write(QStringLiteral("m.csv"),
                     csvHeader() + csvRow("KM-SHORT") + name + ",1,1,1,1,1,1,t,1\n");
        Run run;
        if (command == QLatin1String("import")) {
            run = kvllabel({"db", "import", folder.file("m.csv"), "--service", "models"});
        } else {
            // The line's own model file takes the long name without complaint, so the refusal that
            // follows belongs to the copy to the server.
            QCOMPARE(kvllabel({"db", "init", folder.path()}).exitCode, 0);
            QCOMPARE(kvllabel({"db", "import", folder.path(), folder.file("m.csv")}).exitCode, 0);
            run = kvllabel({"db", "copy", folder.path(), "--service", "models"});
        }
        QCOMPARE(run.exitCode, exitCode);
        const Run list = kvllabel({"db", "list", "--service", "models"});
        if (exitCode == 0) {
            QCOMPARE(list.lines.size(), 2);
            QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
            return;
        }
        // The message shows the first 40 characters of the name and its full length. The first
        // arg() call fills the place and the name, the second the length.
        const QString told = QStringLiteral("%1: the model \"%2...\" is %3 bytes long; the "
                                            "model server takes models of at most 2692 bytes")
                                 .arg(command == QLatin1String("import") ? "line 3" : "row 2",
                                      QString::fromLatin1(name.left(40)))
                                 .arg(length);
        QVERIFY2(run.errors.contains(told), qPrintable(run.errors));
        // One line break means one message: nothing else was reported on the way out.
        QCOMPARE(run.errors.count(QLatin1Char('\n')), 1);
        QCOMPARE(list.lines, QStringList());
    }

    // A statement that the server refuses inside the import ends it with the server's reason
    // alone: its prepared statements are freed after the rollback, not refused inside the
    // failed transaction.
    void aRefusedStatementEndsTheImportWithItsReasonAlone()
    {
        m_cluster.clearModels();
        // Makes the server itself refuse a row that kvllabel has no reason to stop: the second
        // weight below has 14 characters. KM-1 goes in first, so the empty list at the end shows
        // that it was rolled back.
        QCOMPARE(m_cluster.adminExec({"alter table master add constraint weight_short check "
                                      "(length(weight) < 10)"}),
                 QString());
        TestFolder folder;
        folder.write(QStringLiteral("m.csv"),
                     csvHeader() + csvRow("KM-1") + "KM-2,1,1,1,1,1,1,t,12345678901234\n");
        const Run run = kvllabel({"db", "import", folder.file("m.csv"), "--service", "models"});
        // The constraint is dropped before the run is judged. A failing QCOMPARE returns at once,
        // and the constraint would then stay on the shared table and disturb later tests.
        QCOMPARE(m_cluster.adminExec({"alter table master drop constraint weight_short"}),
                 QString());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains("weight_short"), qPrintable(run.errors));
        QVERIFY2(!run.errors.contains("Unable to free statement"), qPrintable(run.errors));
        QCOMPARE(kvllabel({"db", "list", "--service", "models"}).lines, QStringList());
    }

    void wrongPasswordIsNeverShown()
    {
        // A text unlikely to occur in a message by chance, so finding it in the output means that
        // the password was shown.
        const QString wrong = QStringLiteral("wrong-secret-91a7c3");
        m_cluster.addWrongPasswordService(wrong);
        ServerLine line(QStringLiteral("wrongpw"));
        const Run print = kvllabel({"print", line.folder.path(), "KM-480B-120H", "--output",
                                    line.folder.file(QStringLiteral("label.png"))});
        // print keeps to its short answer, an empty line and the code; the server's own reason is
        // looked for in db list below.
        QCOMPARE(print.lines, (QStringList{"", "16"}));
        QCOMPARE(print.exitCode, 1);
        const Run list = kvllabel({"db", "list", "--service", "wrongpw"});
        QCOMPARE(list.exitCode, 1);
        QVERIFY2(list.errors.contains("password authentication failed"), qPrintable(list.errors));
        // Both output streams of both commands are searched, and for the line's right password
        // too, not just the wrong one.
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
