// The model window of a line that keeps its models on a real PostgreSQL server.
#include "tests/maintenance/ModelFixture.h"
#include "tests/support/PgCluster.h"
#include "tests/support/StallingProxy.h"
#include "tests/support/WarningLog.h"

#include "common/Log.h"
#include "database/MasterSchema.h"
#include "database/ModelStore.h"
#include "database/Recordset.h"
#include "maintenance/Model_Manage.h"
#include "modeltools/ModelFile.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kvl::maintenance;
using namespace kvl::test;
namespace db = kvl::database;

// Lets the enum travel through the test data, which Qt Test keeps as QVariant values. The macro
// has to stand outside any namespace and before the first use of the type in a data table.
Q_DECLARE_METATYPE(kvl::test::StallingProxy::Stall)

namespace
{

// Indexes into Command2, so the values must follow the window's buttons.
enum Button { Add = 0, Modify = 1, Delete = 2 };

// A control whose line keeps its models on the server of a service.
class ServerOwner : public RecordingOwner
{
public:
    // The base class gets an empty folder: the window finds its models through modelStore(), which
    // names the service instead of a file.
    explicit ServerOwner(const QString& service) : RecordingOwner(QString()), service(service) {}
    db::ModelStore modelStore() const override { return db::ModelStore::service(service); }
    QString service;
};

// The server promises no order of rows, so lists are sorted before they are compared. The argument
// is a copy, and the caller's list stays as it is.
QList<QStringList> sorted(QList<QStringList> rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Writes a text as an SQL literal by doubling its quotes: O'Brien becomes 'O''Brien'. It serves
// the psql script, which is plain text and has no bound values.
QString quoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

} // namespace

// One server, started in initTestCase(), serves the whole run. Before each test init() puts the
// table back to three models. The tests compare what the window shows with stored(), which reads
// the table without the window.
class TestModelWindowServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void editsReachTheServer();
    void addOfAStoredModel_data();
    void addOfAStoredModel();
    void addRacingAnotherLineGivesSeventeen();
    void twoLinesAddTheSameModelAtOnce();
    void unreachableServerIsReportedOnce();
    void silentServerEndsTheLoad_data();
    void silentServerEndsTheLoad();

private:
    db::ModelStore server() const { return db::ModelStore::service(m_cluster->service()); }
    QList<QStringList> stored() const { return sorted(kvl::modeltools::listModels(server())); }
    std::unique_ptr<PgCluster> m_cluster;
};

void TestModelWindowServer::initTestCase()
{
    m_cluster = std::make_unique<PgCluster>();
    // When this fails, Qt Test runs none of the tests, so they may rely on the server and its
    // table being there.
    QVERIFY2(m_cluster->error().isEmpty(), qPrintable(m_cluster->error()));
    kvl::modeltools::createModelTable(server());
}

// Qt Test calls this before every test and again before every row of test data, so each starts
// with the same three models and the counts below can be fixed numbers.
void TestModelWindowServer::init()
{
    m_cluster->clearModels();
    for (const QString& model :
         {QStringLiteral("KM-1"), QStringLiteral("KM-2"), QStringLiteral("KM-3")}) {
        db::Connection c;
        db::Recordset rs;
        QVariantList values;
        for (const QString& v : modelRow(model))
            values << v;
        db::openModelQuery(c, rs, server(), db::insertModelSql(), values);
    }
}

void TestModelWindowServer::editsReachTheServer()
{
    ServerOwner owner(m_cluster->service());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QCOMPARE(sorted(gridRows(w)), stored());
    // The server names the columns in lower case; the window shows the table's names.
    QCOMPARE(chooserItems(w), db::masterColumns());
    QCOMPARE(w.Combo1()->currentText(), QStringLiteral("Model"));

    QTest::mouseClick(w.Command2(Add), Qt::LeftButton);
    // Korean letters and a blank in the name must come back from the server unchanged.
    QStringList added = modelRow("KM-한글 4");
    for (int k = 0; k < 9; ++k)
        typeInto(w.Text1(k), added[k]);
    QTest::mouseClick(w.Command1(0), Qt::LeftButton);
    QVERIFY(stored().contains(added));

    // The order of the rows is not fixed, so the row is looked up; 1 is added for the header.
    clickRow(w, gridRows(w).indexOf(modelRow("KM-2")) + 1);
    QTest::mouseClick(w.Command2(Modify), Qt::LeftButton);
    typeInto(w.Text1(1), QStringLiteral("999"));
    QTest::mouseClick(w.Command1(0), Qt::LeftButton);
    QStringList modified = modelRow("KM-2");
    modified[1] = QStringLiteral("999");
    QVERIFY(stored().contains(modified));

    // The order differs from Modify: Delete is pressed first, then the row is chosen and
    // Command1(0) confirms it.
    QTest::mouseClick(w.Command2(Delete), Qt::LeftButton);
    clickRow(w, gridRows(w).indexOf(modelRow("KM-1")) + 1);
    QTest::mouseClick(w.Command1(0), Qt::LeftButton);
    QCOMPARE(stored(), sorted({modified, modelRow("KM-3"), added}));
    QCOMPARE(sorted(gridRows(w)), stored());

    // The search matches ignoring ASCII case, as on the file.
    w.Combo1()->setEditText(QStringLiteral("model"));
    typeInto(w.Text2(), QStringLiteral("km-"));
    QTest::mouseClick(w.Command4(), Qt::LeftButton);
    QCOMPARE(sorted(gridRows(w)), stored());
    QCOMPARE(owner.errors, QStringList{});
}

void TestModelWindowServer::addOfAStoredModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("refused");
    QTest::newRow("same spelling") << "KM-2" << true;
    QTest::newRow("other ASCII case") << "km-2" << true;
    QTest::newRow("a trailing blank makes another model") << "KM-2 " << false;
}

// A refused model leaves the three stored ones and raises 17, an accepted one makes four and
// raises nothing. Add ends in both cases, so Frame2 is hidden.
void TestModelWindowServer::addOfAStoredModel()
{
    QFETCH(QString, model);
    QFETCH(bool, refused);
    ServerOwner owner(m_cluster->service());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QTest::mouseClick(w.Command2(Add), Qt::LeftButton);
    typeInto(w.Text1(0), model);
    QTest::mouseClick(w.Command1(0), Qt::LeftButton);
    QCOMPARE(owner.errors, refused ? QStringList{"17"} : QStringList{});
    QCOMPARE(stored().size(), refused ? 3 : 4);
    QVERIFY(!w.Frame2()->isVisible());
}

void TestModelWindowServer::addRacingAnotherLineGivesSeventeen()
{
    // Another line's process adds the model and holds its transaction open until this
    // window's insert waits on it, so both duplicate tests find nothing and the unique index
    // alone decides.
    QStringList values;
    for (const QString& v : modelRow("KM-RACE"))
        values << quoted(v);
    // "held" is printed once the row is inserted but not committed. The loop then waits until some
    // other session is blocked on a lock. It clears the statistics snapshot each time, because a
    // transaction would otherwise go on seeing its first one, and uses clock_timestamp(), since
    // now() stands still within a transaction. After 60 s it raises an error, which ON_ERROR_STOP
    // turns into a failing exit code.
    const QString script =
        QStringLiteral(
            "begin;\n"
            "insert into master values (%1);\n"
            "select 'held';\n"
            "do $$ declare started timestamptz := clock_timestamp(); begin\n"
            "  loop\n"
            "    perform pg_stat_clear_snapshot();\n"
            "    exit when exists (select 1 from pg_stat_activity\n"
            "                      where wait_event_type = 'Lock' and pid <> pg_backend_pid());\n"
            "    if clock_timestamp() - started > interval '60 s' then\n"
            "      raise exception 'no other line waited';\n"
            "    end if;\n"
            "    perform pg_sleep(0.005);\n"
            "  end loop;\n"
            "end $$;\n"
            "commit;\n")
            .arg(values.join(QStringLiteral(", ")));
    QProcess otherLine;
    otherLine.start(QStringLiteral("psql"),
                    {QStringLiteral("service=") + m_cluster->service(), QStringLiteral("-X"),
                     QStringLiteral("-At"), QStringLiteral("-v"),
                     QStringLiteral("ON_ERROR_STOP=1")});
    QVERIFY(otherLine.waitForStarted());
    otherLine.write(script.toUtf8());
    // Ends the script's input, so that psql exits after the commit.
    otherLine.closeWriteChannel();
    QByteArray said;
    while (!said.contains("held") && otherLine.waitForReadyRead(30000))
        said += otherLine.readAllStandardOutput();
    QVERIFY2(said.contains("held"), otherLine.readAllStandardError().constData());

    ServerOwner owner(m_cluster->service());
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QTest::mouseClick(w.Command2(Add), Qt::LeftButton);
    // Typed in lower case, so the index must treat both spellings as one model. The press of OK
    // below returns only after the other transaction has committed.
    typeInto(w.Text1(0), QStringLiteral("km-race"));
    typeInto(w.Text1(1), QStringLiteral("111"));
    QTest::mouseClick(w.Command1(0), Qt::LeftButton);

    QVERIFY(otherLine.waitForFinished(60000));
    QCOMPARE(otherLine.exitCode(), 0);
    QCOMPARE(owner.errors, QStringList{"17"});
    const QList<QStringList> rows = stored();
    QCOMPARE(rows.size(), 4);
    // The stored row is the other line's, with its own values and not the 111 typed here.
    QVERIFY(rows.contains(modelRow("KM-RACE")));
    QVERIFY(!w.Frame2()->isVisible());
}

void TestModelWindowServer::twoLinesAddTheSameModelAtOnce()
{
    // Two line processes, each with its window in Add and the model typed, confirm together.
    for (int round = 0; round < 5; ++round) {
        const QString model = QStringLiteral("KM-TWIN-%1").arg(round);
        std::vector<std::unique_ptr<QProcess>> lines;
        for (const QString& typed : {model, model.toLower()}) {
            auto line = std::make_unique<QProcess>();
            // Starts this same program again; main() sees the option and runs addModelLine()
            // instead of the tests.
            line->start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--add-model"), m_cluster->service(), typed});
            QVERIFY(line->waitForStarted());
            lines.push_back(std::move(line));
        }
        // Both processes must have the model typed before either is told to go on. Otherwise the
        // first could finish its insert before the second had even opened its window.
        for (auto& line : lines) {
            QByteArray said;
            while (!said.contains("ready") && line->waitForReadyRead(30000))
                said += line->readAllStandardOutput();
            QVERIFY2(said.contains("ready"), line->readAllStandardError().constData());
        }
        // Written out at once: a process's buffer would otherwise wait for its own waitFor.
        for (auto& line : lines)
            line->write("go\n");
        for (auto& line : lines)
            QVERIFY(line->waitForBytesWritten(10000));
        QStringList codes;
        for (auto& line : lines) {
            QVERIFY(line->waitForFinished(60000));
            QCOMPARE(line->exitCode(), 0);
            codes << QString::fromUtf8(line->readAllStandardOutput()).trimmed();
        }
        codes.sort();
        // Either line may win. The winner prints nothing and the other prints 17, and sorting puts
        // the empty text first whichever it was.
        QCOMPARE(codes, (QStringList{"", "17"}));
        db::Connection c;
        db::Recordset rs;
        db::openModelQuery(c, rs, server(), db::selectModelSql(db::Dialect::Server), {model});
        QCOMPARE(rs.RecordCount(), 1);
    }
}

void TestModelWindowServer::unreachableServerIsReportedOnce()
{
    // A host that begins with a slash is a socket folder to libpq. Nothing listens in this one, so
    // the connection fails, and the load may report that just once.
    m_cluster->addService(QStringLiteral("nowhere"),
                          {QStringLiteral("host=") + m_cluster->folder() + QStringLiteral("/none"),
                           QStringLiteral("dbname=models"), QStringLiteral("user=line")});
    ServerOwner owner(QStringLiteral("nowhere"));
    Model_Manage w;
    QVERIFY(openWindow(w, owner));
    QCOMPARE(owner.errors, QStringList{"15"});
    QCOMPARE(boxTexts(w), QStringList(9, QString()));
}

void TestModelWindowServer::silentServerEndsTheLoad_data()
{
    QTest::addColumn<StallingProxy::Stall>("stall");
    QTest::newRow("path drops everything") << StallingProxy::Stall::Drop;
    QTest::newRow("proxy acknowledges, never answers") << StallingProxy::Stall::Swallow;
}

void TestModelWindowServer::silentServerEndsTheLoad()
{
    QFETCH(StallingProxy::Stall, stall);
    // The proxy stands between a TCP port and the server's Unix socket, whose file name PostgreSQL
    // forms from the port number.
    StallingProxy proxy(
        QStringLiteral("%1/.s.PGSQL.%2").arg(m_cluster->socketDir()).arg(m_cluster->port()));
    QVERIFY(proxy.port() > 0);
    const QString service = QStringLiteral("proxied%1").arg(proxy.port());
    // Without encryption the statement passes through the proxy as readable text, so the word that
    // starts the stall can be found in it.
    m_cluster->addService(service, {QStringLiteral("host=127.0.0.1"),
                                    QStringLiteral("port=%1").arg(proxy.port()),
                                    QStringLiteral("dbname=models"), QStringLiteral("user=line"),
                                    QStringLiteral("sslmode=disable")});
    // The connection comes up; the path goes silent at the list's statement.
    proxy.stallAt(stall, "master");
    // The reason is looked for in the control's log.
    kvl::setLogging(true);
    // A failing check returns from the test at once; the guard switches the log off on that way
    // out too.
    const auto logOff = qScopeGuard([] { kvl::setLogging(false); });
    WarningLog log;
    ServerOwner owner(service);
    Model_Manage w;
    QElapsedTimer t;
    t.start();
    QVERIFY(openWindow(w, owner));
    const qint64 ms = t.elapsed();
    QCOMPARE(owner.errors, QStringList{"15"});
    // The limit is 5 s. The lower bound leaves the timers some play, and the upper one rules out a
    // load that waits out the limit twice.
    QVERIFY2(ms >= 4500 && ms < 10000, qPrintable(QString::number(ms)));
    const QString reason = QStringLiteral("the model server did not answer within 5 s "
                                          "(127.0.0.1:%1)")
                               .arg(proxy.port());
    QVERIFY2(WarningLog::lines().contains(reason), qPrintable(WarningLog::lines().join('\n')));

    // The path is back: the next window connects afresh and lists the models.
    proxy.forward();
    ServerOwner again(service);
    Model_Manage w2;
    QVERIFY(openWindow(w2, again));
    QCOMPARE(again.errors, QStringList{});
    QCOMPARE(w2.adoRS2().RecordCount(), 3);
}

namespace
{

// One line of twoLinesAddTheSameModelAtOnce: the window in Add with the model typed; OK when
// told "go" on standard input; then the codes raised, one per line.
int addModelLine(const QString& service, const QString& model)
{
    ServerOwner owner(service);
    Model_Manage w;
    // The exit code 3 fails the parent's check that each line ended with 0.
    if (!openWindow(w, owner))
        return 3;
    QTest::mouseClick(w.Command2(Add), Qt::LeftButton);
    typeInto(w.Text1(0), model);
    QTextStream in(stdin), out(stdout);
    out << "ready\n";
    // Without the flush the word could stay in the buffer while this process waits in readLine()
    // and the parent waits for the word.
    out.flush();
    in.readLine();
    QTest::mouseClick(w.Command1(0), Qt::LeftButton);
    for (const QString& code : owner.errors)
        out << code << "\n";
    return 0;
}

} // namespace

// Written out instead of QTEST_MAIN because the program has two roles. Given the option, a service
// and a model, which with the program's name makes four arguments, it acts as one line; otherwise
// it runs the tests. Both roles open windows and need the QApplication first.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--add-model")
        return addModelLine(QString::fromLocal8Bit(argv[2]), QString::fromUtf8(argv[3]));
    QTEST_SET_MAIN_SOURCE_PATH
    TestModelWindowServer test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_model_window_server.moc"
