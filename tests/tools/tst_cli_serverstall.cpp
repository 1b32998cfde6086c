// Every db command on a model server whose path goes silent once the connection is up: it
// ends near the answer bound with code 16 and the reason, and the next command works again.

#include "tests/support/ExampleLine.h"
#include "tests/support/MdbTools.h"
#include "tests/support/ModelRows.h"
#include "tests/support/PgCluster.h"
#include "tests/support/StallingProxy.h"
#include "tests/support/TestFolder.h"
#include "tests/tools/CliRun.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using namespace kvl::test;

// Lets the enum travel in a QVariant, which addColumn() and QFETCH need. The macro specialises a
// Qt template, so it stands outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(kvl::test::StallingProxy::Stall)

class TestCliServerStall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cluster.error().isEmpty(), qPrintable(m_cluster.error()));
        QCOMPARE(kvllabel({"db", "init", "--service", m_cluster.service()}).exitCode, 0);
        // The proxy is given the server's Unix socket, whose file PostgreSQL names after the port,
        // and offers a TCP port of its own in front of it.
        m_proxy = std::make_unique<StallingProxy>(
            QStringLiteral("%1/.s.PGSQL.%2").arg(m_cluster.socketDir()).arg(m_cluster.port()));
        QVERIFY(m_proxy->port() > 0);
        // Encryption is off so that statements pass through the proxy as readable text; the stall
        // is set off by a word in them.
        m_cluster.addService(QStringLiteral("proxied"),
                             {QStringLiteral("host=127.0.0.1"),
                              QStringLiteral("port=%1").arg(m_proxy->port()),
                              QStringLiteral("dbname=models"), QStringLiteral("user=line"),
                              QStringLiteral("sslmode=disable")});
        m_folder.write(QStringLiteral("m.csv"),
                       csvHeader() + "KM-CSV-1,1,1,1,1,1,1,csv,1\nKM-CSV-2,2,2,2,2,2,2,csv,2\n");
    }

    void silentServerEndsTheCommand_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<StallingProxy::Stall>("stall");
        // Five commands with two kinds of silence give ten rows. Qt Test calls this after
        // initTestCase(), so m.csv is already written. Master takes nine columns and Shippers has
        // fewer, so ShipperID is named repeatedly to fill them.
        const QList<std::pair<const char*, QStringList>> commands{
            {"init", {"db", "init", "--service", "proxied"}},
            {"copy", {"db", "copy", m_line.folder.path(), "--service", "proxied"}},
            {"import csv", {"db", "import", m_folder.file("m.csv"), "--service", "proxied"}},
            {"import mdb",
             {"db", "import", jetTestFile(QStringLiteral("nwind.mdb")), "--service", "proxied",
              "--table", "Shippers", "--columns",
              "CompanyName,ShipperID,ShipperID,ShipperID,ShipperID,ShipperID,ShipperID,Phone,"
              "ShipperID"}},
            {"list", {"db", "list", "--service", "proxied"}},
        };
        for (const auto& [name, command] : commands) {
            QTest::addRow("%s, path drops everything", name)
                << command << StallingProxy::Stall::Drop;
            QTest::addRow("%s, proxy acknowledges, never answers", name)
                << command << StallingProxy::Stall::Swallow;
        }
    }

    void silentServerEndsTheCommand()
    {
        QFETCH(QStringList, command);
        QFETCH(StallingProxy::Stall, stall);
        // Every command's first statement names table Master: the connection is up by then.
        m_proxy->stallAt(stall, "master");
        QElapsedTimer t;
        t.start();
        const Run stalled = kvllabel(command);
        const qint64 ms = t.elapsed();
        QCOMPARE(stalled.exitCode, 1);
        // The lower bound proves that the command waited for an answer and did not fail at once.
        // The upper one leaves room for starting the program but not for waiting the 5 s twice.
        QVERIFY2(ms >= 4500 && ms < 10000, qPrintable(QString::number(ms)));
        const QString reason = QStringLiteral("kvllabel: 16: the model server did not answer "
                                              "within 5 s (127.0.0.1:%1)")
                                   .arg(m_proxy->port());
        QVERIFY2(stalled.errors.contains(reason), qPrintable(stalled.errors));
        // Asked of the cluster directly and not through the proxy: no row of the broken copy or
        // import may be in the table.
        QCOMPARE(m_cluster.adminQuery(QStringLiteral("select count(*) from master")),
                 QStringList{QStringLiteral("0")});

        // Traffic flows again, and a fresh command must get its answer with nothing left over from
        // the stalled one, such as a lock on the table.
        m_proxy->forward();
        const Run back = kvllabel({"db", "list", "--service", "proxied"});
        QCOMPARE(back.exitCode, 0);
        QCOMPARE(back.lines, QStringList{});
    }

private:
    PgCluster m_cluster;
    // Made in initTestCase(), since it needs the socket path of the running cluster. Declared
    // after m_cluster, it is destroyed before the server it forwards to.
    std::unique_ptr<StallingProxy> m_proxy;
    ExampleLine m_line;
    TestFolder m_folder;
};

QTEST_GUILESS_MAIN(TestCliServerStall)
#include "tst_cli_serverstall.moc"
