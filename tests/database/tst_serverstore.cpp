// The model store on a real PostgreSQL server, compared with the file where both must answer
// alike.

#include "database/Connection.h"
#include "database/MasterSchema.h"
#include "database/ModelStore.h"
#include "database/Recordset.h"
#include "modeltools/ModelFile.h"
#include "modeltools/ModelFileError.h"
#include "tests/support/MasterTable.h"
#include "tests/support/ModelRows.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestFolder.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>

#include <memory>

using namespace kvl::database;
using kvl::modelDatabasePath;
using kvl::test::csvHeader;
using kvl::test::csvRow;
using kvl::test::modelRow;
using kvl::test::PgCluster;
using kvl::test::TestFolder;

namespace
{

// The models of every row that a statement finds in a store.
QStringList modelsFound(const ModelStore& store, const QString& sql, const QVariantList& values)
{
    // The connection and recordset are local, so each call starts from a fresh connection, and a
    // failed statement reaches the caller as an exception.
    Connection c;
    Recordset rs;
    openModelQuery(c, rs, store, sql, values);
    QStringList models;
    // Column 0 is taken as the model, so a statement passed in has to select the model first.
    for (int r = 0; r < rs.RecordCount(); ++r)
        models << rs.Value(r, 0).toString();
    // Sorting takes the order of rows out of the comparison. Expected lists must therefore be in
    // QString order, by character code: "A\_B", "KM-450M", "km-480", "ÉX".
    models.sort();
    return models;
}

// Stores one row through the insert statement, the same one for the file and the server. Values
// are bound as strings and must come in the order of the statement's placeholders. A refused
// insert throws, which indexRefusesTheSameModel relies on.
void addRow(const ModelStore& store, const QStringList& values)
{
    Connection c;
    Recordset rs;
    QVariantList bound;
    for (const QString& v : values)
        bound << v;
    openModelQuery(c, rs, store, insertModelSql(), bound);
}

// Takes a copy, so the caller's list keeps its order. Used where two lists must hold the same
// rows, in whatever order they were read.
QList<QStringList> sorted(QList<QStringList> rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The example row for a model as text, the form that addRow binds and listModels returns, so one
// value serves both to store and to compare.
QStringList rowOf(const QString& model)
{
    return QVariant(modelRow(model)).toStringList();
}

} // namespace

// Runs against one server and one table for the whole run, with the rows cleared before each test.
// Tests of like behaviour build a throwaway file database beside it, put the same rows in both and
// hold both to one expected answer; the others check what the server alone must do: its index,
// time limits, log-in and service names.
class ServerStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void createTableRefusesAnExistingTable();
    void lookupAnswersAsTheFileDoes_data();
    void lookupAnswersAsTheFileDoes();
    void searchAnswersAsTheFileDoes_data();
    void searchAnswersAsTheFileDoes();
    void statementsThatCompareModelsUseTheIndex_data();
    void statementsThatCompareModelsUseTheIndex();
    void indexRefusesTheSameModel_data();
    void indexRefusesTheSameModel();
    void valuesAreStoredExactly();
    void importIsAllOrNothing();
    void copyIsAllOrNothing_data();
    void copyIsAllOrNothing();
    void statementIsBounded();
    void connectIsBounded();
    void wrongPasswordFailsWithoutShowingIt();
    void serviceNamesCannotAddOptions_data();
    void serviceNamesCannotAddOptions();

private:
    // Made anew from the cluster's service on each call, so it may be called only once
    // initTestCase has set m_cluster.
    ModelStore server() const { return ModelStore::service(m_cluster->service()); }
    // Owns the server for as long as the test object lives. It is filled in initTestCase and not
    // in a constructor, so that a failed start can be reported as a test failure.
    std::unique_ptr<PgCluster> m_cluster;
};

// Qt Test calls this once before the tests and skips them all if it fails, so no test has to check
// again that the server is up.
void ServerStoreTest::initTestCase()
{
    m_cluster = std::make_unique<PgCluster>();
    QVERIFY2(m_cluster->error().isEmpty(), qPrintable(m_cluster->error()));
    // The table is made only here; init clears its rows but does not make it again, so a test must
    // leave the table and its index in place.
    kvl::modeltools::createModelTable(server());
}

// Qt Test calls this before each test function and also before each row of its data. Without it, a
// second data row storing "KM-450M" again would be refused by the unique index.
void ServerStoreTest::init()
{
    m_cluster->clearModels();
}

void ServerStoreTest::createTableRefusesAnExistingTable()
{
    // This row shows afterwards that the refused creation neither replaced nor emptied the table.
    addRow(server(), rowOf("KM-KEPT"));
    try {
        kvl::modeltools::createModelTable(server());
        // QFAIL returns from the test, so a second creation that succeeds cannot pass on to the
        // checks below.
        QFAIL("made the table twice");
    } catch (const kvl::modeltools::ModelFileError& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains("already exists"), e.what());
    }
    QCOMPARE(kvl::modeltools::listModels(server()), QList<QStringList>{rowOf("KM-KEPT")});

    const QStringList index = m_cluster->adminQuery(
        QStringLiteral("select indexdef from pg_indexes where tablename = 'master'"));
    // Checked first because a failed QCOMPARE returns, which keeps first() and index[0] from
    // reading an empty list.
    QCOMPARE(index.size(), 1);
    QVERIFY2(index.first().startsWith("CREATE UNIQUE INDEX master_model"), qPrintable(index[0]));
    // Under the "C" collation lower() changes ASCII letters only. "KM-1" and "km-1" thus share a
    // key, while "É" and "é" stay apart, as the look-up tests expect.
    QVERIFY2(index.first().contains("lower((model COLLATE \"C\"))"), qPrintable(index[0]));

    // The server spells the columns in lower case; the recordset as the table does.
    Connection c;
    Recordset rs;
    openModelQuery(c, rs, server(), QStringLiteral("select * from master"));
    QCOMPARE(rs.FieldNames(), masterColumns());
}

void ServerStoreTest::lookupAnswersAsTheFileDoes_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QStringList>("found");

    // All five are stored for each case, so a comparison that is too loose shows up as extra
    // models found, not just as a missing one.
    const QStringList models{"KM-450M", "KM-O'NEIL", "KM-É", "모듈-450", "KM_1"};
    QTest::newRow("same text") << models << "KM-450M" << QStringList{"KM-450M"};
    QTest::newRow("ASCII letters in another case") << models << "km-450M" << QStringList{"KM-450M"};
    QTest::newRow("a trailing blank counts") << models << "KM-450M " << QStringList{};
    QTest::newRow("a leading blank counts") << models << " KM-450M" << QStringList{};
    QTest::newRow("other letters keep their case") << models << "km-é" << QStringList{};
    QTest::newRow("other letters, same case") << models << "km-É" << QStringList{"KM-É"};
    QTest::newRow("Korean") << models << "모듈-450" << QStringList{"모듈-450"};
    QTest::newRow("quote in the model") << models << "km-o'neil" << QStringList{"KM-O'NEIL"};
    // Pasted between quotes, this text would make the condition true for every row; as a bound
    // value it is merely a model that nobody stored.
    QTest::newRow("quote cannot widen it") << models << "x' OR '1'='1" << QStringList{};
    // Read as a pattern this would find "KM-450M", "KM-O'NEIL" and "KM-É"; the look-up compares
    // for equality and finds none.
    QTest::newRow("wildcards are ordinary") << models << "KM-%" << QStringList{};
    // This guards the other direction: "KMX1" would find the stored "KM_1" if the stored text were
    // taken as the pattern.
    QTest::newRow("underscore is ordinary") << models << "KMX1" << QStringList{};
}

void ServerStoreTest::lookupAnswersAsTheFileDoes()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, wanted);
    QFETCH(QStringList, found);

    // A new folder for each data row, so the file starts empty just as init leaves the server.
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    const ModelStore file = ModelStore::file(modelDatabasePath(folder.path()));
    for (const QString& model : stored) {
        addRow(file, rowOf(model));
        addRow(server(), rowOf(model));
    }
    // Each store gets the statement of its own dialect, yet both are held to the same list.
    // Comparing with that list, not with each other, also catches both being wrong alike.
    QCOMPARE(modelsFound(file, selectModelSql(Dialect::File), {wanted}), found);
    QCOMPARE(modelsFound(server(), selectModelSql(Dialect::Server), {wanted}), found);
}

void ServerStoreTest::searchAnswersAsTheFileDoes_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("prefix in another case") << "Model"
                                            << "km-4%" << QStringList{"KM-450M", "km-480"};
    // The underscore stands for the hyphen here, and letter case is ignored, so "KM_4%" finds both
    // "KM-450M" and "km-480".
    QTest::newRow("underscore is a wildcard") << "Model"
                                              << "KM_4%" << QStringList{"KM-450M", "km-480"};
    // The pattern is A\_% and the stored model A\_B. PostgreSQL's LIKE takes a backslash as an
    // escape by default, which would ask for "A_" at the start and miss this model, whose second
    // character is the backslash.
    QTest::newRow("backslash is ordinary") << "Model"
                                           << "A\\_%" << QStringList{"A\\_B"};
    QTest::newRow("other letters keep their case") << "Model"
                                                   << "é%" << QStringList{};
    // The four rows share this text, so all are found; the list is in the order that modelsFound
    // sorts into.
    QTest::newRow("any column") << "TxtLine"
                                << "iec%" << QStringList{"A\\_B", "KM-450M", "km-480", "ÉX"};
}

void ServerStoreTest::searchAnswersAsTheFileDoes()
{
    QFETCH(QString, column);
    QFETCH(QString, pattern);
    QFETCH(QStringList, found);

    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    const ModelStore file = ModelStore::file(modelDatabasePath(folder.path()));
    for (const QString& model : QStringList{"KM-450M", "km-480", "A\\_B", "ÉX"}) {
        addRow(file, rowOf(model));
        addRow(server(), rowOf(model));
    }
    QCOMPARE(modelsFound(file, searchModelsSql(Dialect::File, column), {pattern}), found);
    QCOMPARE(modelsFound(server(), searchModelsSql(Dialect::Server, column), {pattern}), found);
}

void ServerStoreTest::statementsThatCompareModelsUseTheIndex_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("label look-up and duplicate test") << selectModelSql(Dialect::Server);
    QTest::newRow("update") << updateModelSql(Dialect::Server);
    QTest::newRow("delete") << deleteModelSql(Dialect::Server);
}

void ServerStoreTest::statementsThatCompareModelsUseTheIndex()
{
    QFETCH(QString, sql);
    // The statement as the server prepares it, with $n for each bound value.
    QString prepared;
    QStringList arguments;
    // Turns "?" into numbered parameters: a statement with two gets $1 and $2, and two arguments.
    // Every "?" counts as a placeholder, so the statements must not hold one inside a literal.
    for (const QChar c : sql) {
        if (c == QLatin1Char('?')) {
            arguments << QStringLiteral("'KM-1'");
            prepared += QStringLiteral("$%1").arg(arguments.size());
        } else {
            prepared += c;
        }
    }
    // A table this small would be read whole anyway; forbidding that shows whether the
    // index can serve the comparison at all.
    const QString name = QStringLiteral("plan");
    QStringList lines;
    {
        // Opened through Qt directly because the setting, the prepared statement and the explain
        // must share one session; both "set" and "prepare" last only within it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(QStringLiteral("service=models"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // This makes a sequential scan very costly to the planner but not impossible. If the index
        // cannot serve the comparison, the plan still comes back, without the index name, and the
        // last check fails.
        QVERIFY(q.exec(QStringLiteral("set enable_seqscan = off")));
        QVERIFY2(q.exec(QStringLiteral("prepare p as ") + prepared),
                 qPrintable(q.lastError().text()));
        // Explain without "analyze" plans the statement and does not run it, so the update and
        // delete change nothing.
        QVERIFY(q.exec(QStringLiteral("explain execute p(%1)").arg(arguments.join(", "))));
        while (q.next())
            lines << q.value(0).toString();
        q.finish();
        db.close();
    }
    // Comes after the block because Qt wants no QSqlDatabase or QSqlQuery left on a connection
    // when it is removed; db and q are gone by now.
    QSqlDatabase::removeDatabase(name);
    const QString text = lines.join(QLatin1Char('\n'));
    // The planner may read an index directly or through a bitmap; either shows that the index
    // serves the comparison.
    QVERIFY2(text.contains(QStringLiteral("Index Scan using master_model")) ||
                 text.contains(QStringLiteral("Bitmap Index Scan on master_model")),
             qPrintable(text));
}

void ServerStoreTest::indexRefusesTheSameModel_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("stored");
    QTest::newRow("same text") << "KM-450M" << false;
    QTest::newRow("other ASCII case") << "km-450m" << false;
    QTest::newRow("trailing blank") << "KM-450M " << true;
    QTest::newRow("non-ASCII letters keep their case") << "KM-450M-É" << true;
}

void ServerStoreTest::indexRefusesTheSameModel()
{
    QFETCH(QString, second);
    QFETCH(bool, stored);
    addRow(server(), rowOf("KM-450M"));
    // Needed for the last data row, where "KM-450M-É" must be accepted beside this model. The
    // other rows merely count it.
    addRow(server(), rowOf("KM-450M-é"));
    if (stored)
        addRow(server(), rowOf(second));
    else
        QVERIFY_THROWS_EXCEPTION(DuplicateKeyError, addRow(server(), rowOf(second)));
    // Two rows were stored above, so a refused third leaves 2 and an accepted one makes 3.
    QCOMPARE(kvl::modeltools::listModels(server()).size(), stored ? 3 : 2);
}

void ServerStoreTest::valuesAreStoredExactly()
{
    QString longText;
    // Whole phrases are added until the text has at least 10240 UTF-16 units, mixing Korean, both
    // kinds of quote and backslashes over a long value.
    while (longText.size() < 10240)
        longText += QStringLiteral("단결정 모듈 'IEC 61215' \\ \"x\" ");
    // Blanks at both ends, an empty value and a trailing tab would show any trimming between the
    // insert and listModels.
    const QStringList row{"  KM-한글 ", "",     "41.2",   "10.92",  "49.5",
                          "11.58",      "1500", longText, " 24.5\t"};
    addRow(server(), row);
    QCOMPARE(kvl::modeltools::listModels(server()), QList<QStringList>{row});
}

void ServerStoreTest::importIsAllOrNothing()
{
    TestFolder folder;
    addRow(server(), rowOf("KM-ON-SERVER"));
    // The bad row comes last in both refused files, after rows that are fine by themselves. Here
    // "km-a" repeats "KM-A" of the same file; in the next, "km-on-server" meets the row already
    // stored.
    folder.write("repeat.csv", csvHeader() + csvRow("KM-A") + csvRow("KM-B") + csvRow("km-a"));
    folder.write("existing.csv", csvHeader() + csvRow("KM-C") + csvRow("km-on-server"));
    folder.write("good.csv", csvHeader() + csvRow("KM-A") + csvRow("KM-B"));
    for (const char* name : {"repeat.csv", "existing.csv"}) {
        QVERIFY_THROWS_EXCEPTION(kvl::modeltools::ModelFileError,
                                 kvl::modeltools::importModels(server(), folder.file(name)));
        // Still just "KM-ON-SERVER": the good rows ahead of the bad one were not kept.
        QCOMPARE(kvl::modeltools::listModels(server()).size(), 1);
    }
    // "KM-A" and "KM-B" were also in repeat.csv, so they can go in now only because its refused
    // import left nothing behind.
    QCOMPARE(kvl::modeltools::importModels(server(), folder.file("good.csv")), 2);
    QCOMPARE(kvl::modeltools::listModels(server()).size(), 3);
}

void ServerStoreTest::copyIsAllOrNothing_data()
{
    QTest::addColumn<QStringList>("inFile");
    QTest::addColumn<QStringList>("onServer");
    // Part of the expected message, or empty where the copy must succeed. Row numbers count from 1
    // in the file's order, and the model is spelled as in the file, "KM-B" even where the server
    // has "km-b".
    QTest::addColumn<QString>("refusal");

    QTest::newRow("all copied") << QStringList{"KM-A", "KM-B", "모듈"} << QStringList{"KM-C"}
                                << QString();
    QTest::newRow("a model already on the server")
        << QStringList{"KM-A", "KM-B"} << QStringList{"km-b"}
        << "row 2: the model \"KM-B\" is already in the database";
    QTest::newRow("a file made before the index holds a model twice")
        << QStringList{"KM-A", "KM-B", "km-a"} << QStringList{}
        << "row 3: the model \"km-a\" repeats row 1";
    QTest::newRow("a blank model")
        << QStringList{"KM-A", "  "} << QStringList{} << "row 2: the model name is empty";
}

void ServerStoreTest::copyIsAllOrNothing()
{
    QFETCH(QStringList, inFile);
    QFETCH(QStringList, onServer);
    QFETCH(QString, refusal);

    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    // Without its unique index the file can take "KM-A" and "km-a" together, so the copy itself
    // has to find the repeat.
    kvl::test::dropModelIndex(modelDatabasePath(folder.path()));
    QList<QVariantList> rows;
    for (const QString& model : inFile)
        rows << modelRow(model);
    kvl::test::insertRows(modelDatabasePath(folder.path()), rows);
    for (const QString& model : onServer)
        addRow(server(), rowOf(model));
    // Read before the copy, to be the rows that must remain: alone after a refusal, joined by the
    // file's rows after a success.
    const QList<QStringList> before = kvl::modeltools::listModels(server());

    if (refusal.isEmpty()) {
        QCOMPARE(kvl::modeltools::copyModels(folder.path(), server()), inFile.size());
        QCOMPARE(sorted(kvl::modeltools::listModels(server())),
                 sorted(before + kvl::modeltools::listModels(folder.path())));
        return;
    }
    try {
        kvl::modeltools::copyModels(folder.path(), server());
        QFAIL("copied a file that must be refused");
    } catch (const kvl::modeltools::ModelFileError& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(refusal), e.what());
    }
    QCOMPARE(sorted(kvl::modeltools::listModels(server())), sorted(before));
}

void ServerStoreTest::statementIsBounded()
{
    Connection c;
    Recordset rs;
    try {
        // Sleeps for 600 seconds unless stopped, so the test ends sooner only if a statement
        // timeout is in force on the connection.
        openModelQuery(c, rs, server(), QStringLiteral("select pg_sleep(600)"));
        QFAIL("a statement ran past its bound");
    } catch (const DatabaseError& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains("statement timeout"), e.what());
    }
    // The connection stays usable.
    QCOMPARE(c.State(), int(adStateOpen));
}

void ServerStoreTest::connectIsBounded()
{
    kvl::test::SilentListener silent;
    QVERIFY(silent.port() > 0);
    // With sslmode=disable libpq sends its startup message at once instead of first asking for
    // TLS, so the wait is for the answer to that message.
    m_cluster->addService(QStringLiteral("silent"),
                          {QStringLiteral("host=127.0.0.1"),
                           QStringLiteral("port=%1").arg(silent.port()),
                           QStringLiteral("dbname=models"), QStringLiteral("user=line"),
                           QStringLiteral("sslmode=disable")});
    Connection c;
    try {
        c.Open(ModelStore::service(QStringLiteral("silent")).connectionString());
        QFAIL("connected to a server that never answers");
    } catch (const DatabaseError& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains("timeout"), e.what());
    }
    QCOMPARE(c.State(), int(adStateClosed));
}

void ServerStoreTest::wrongPasswordFailsWithoutShowingIt()
{
    const QString wrong = QStringLiteral("not-the-line-password-1234");
    m_cluster->addWrongPasswordService(wrong);
    Connection c;
    try {
        c.Open(ModelStore::service(QStringLiteral("wrongpw")).connectionString());
        QFAIL("connected with a wrong password");
    } catch (const DatabaseError& e) {
        const QString what = QString::fromStdString(e.what());
        // Makes sure the password was the reason. After some other failure, such as an unknown
        // service, the two checks below would prove nothing.
        QVERIFY2(what.contains("password authentication failed"), e.what());
        QVERIFY(!what.contains(wrong));
        QVERIFY(!what.contains(m_cluster->linePassword()));
    }
    QCOMPARE(c.State(), int(adStateClosed));
}

void ServerStoreTest::serviceNamesCannotAddOptions_data()
{
    QTest::addColumn<QString>("name");
    // In a connection string a semicolon ends the service name; what follows is a key of the
    // connection string, which libpq never sees.
    QTest::addColumn<bool>("refusedInConnectionString");
    QTest::newRow("empty") << "" << true;
    // In libpq's own syntax a blank separates options, so this name would add a host of its own
    // choosing to the service.
    QTest::newRow("blank and option") << "models host=/tmp" << true;
    QTest::newRow("semicolon and option") << "models;dbname=postgres" << false;
    QTest::newRow("quote") << "models'" << true;
}

void ServerStoreTest::serviceNamesCannotAddOptions()
{
    QFETCH(QString, name);
    QFETCH(bool, refusedInConnectionString);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, ModelStore::service(name));
    // The same name given by way of a line's folder and driver must be refused as well, not just
    // when a service is named directly.
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError,
        ModelStore::forFolder(QStringLiteral("/line"), QStringLiteral("PostgreSQL"), name));
    // The semicolon case ends here: cut at the semicolon, the connection string still names
    // "models", so there is no refusal to expect from it.
    if (!refusedInConnectionString)
        return;
    Connection c;
    // The connection string is made from the name without a ModelStore in between. The error may
    // come from building it or from Open; either way the connection must stay closed.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.Open(serverConnectionStringFor(name)));
    QCOMPARE(c.State(), int(adStateClosed));
}

QTEST_GUILESS_MAIN(ServerStoreTest)
#include "tst_serverstore.moc"
