#include "database/Connection.h"
#include "database/Recordset.h"
#include "modeltools/ModelFile.h"
#include "tests/support/MasterTable.h"
#include "tests/support/ModelRows.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace kvl::database;
using kvl::test::entries;
using kvl::test::readAll;
using kvl::test::TestFolder;

class ConnectionTest : public QObject
{
    Q_OBJECT
private slots:
    void connectionStringForm();
    void dataSource_data();
    void dataSource();
    void opensExistingFile_data();
    void opensExistingFile();
    void missingFileFailsAndCreatesNothing();
    void emptyConnectionStringFails();
    void randomBytesFailAndStayUnchanged();
    void lockedFileFailsAfterShortWait();
    void readOnlyModeRefusesWrites();
    void closeIsIdempotentAndReopens();
    void destructorRemovesQtConnection();
};

void ConnectionTest::connectionStringForm()
{
    QCOMPARE(connectionStringFor(QStringLiteral("/line/Korvel_DB.mdb")),
             QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source =/line/Korvel_DB.mdb"));
    const QString odd = QStringLiteral("/a b/#1?%20/Korvel_DB.mdb");
    QCOMPARE(dataSourceOf(connectionStringFor(odd)), odd);
}

void ConnectionTest::dataSource_data()
{
    QTest::addColumn<QString>("connectionString");
    QTest::addColumn<QString>("path");
    QTest::newRow("own form") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source =/l/K.mdb"
                              << "/l/K.mdb";
    QTest::newRow("no blanks") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/l/K.mdb"
                               << "/l/K.mdb";
    QTest::newRow("blanks both sides") << "Provider=x;Data Source  =  /l/K.mdb"
                                       << "/l/K.mdb";
    QTest::newRow("other case") << "provider=x;DATA SOURCE=/l/K.mdb"
                                << "/l/K.mdb";
    QTest::newRow("key first, more keys") << " Data Source = /l/a b.mdb;Persist Security Info=False"
                                          << "/l/a b.mdb";
    QTest::newRow("trailing semicolon") << "Data Source =/l/K.mdb;"
                                        << "/l/K.mdb";
    QTest::newRow("equals sign in path") << "Data Source =/l/a=b.mdb"
                                         << "/l/a=b.mdb";
    QTest::newRow("no key") << "Provider=Microsoft.Jet.OLEDB.4.0;"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("similar key") << "Data Sources=/l/K.mdb"
                                 << "";
}

void ConnectionTest::dataSource()
{
    QFETCH(QString, connectionString);
    QFETCH(QString, path);
    QCOMPARE(dataSourceOf(connectionString), path);
}

void ConnectionTest::opensExistingFile_data()
{
    QTest::addColumn<QString>("subfolder");
    QTest::newRow("plain") << "line1";
    QTest::newRow("blank") << "line 1";
    QTest::newRow("question mark") << "line?mode=ro";
    QTest::newRow("hash") << "line#1";
    QTest::newRow("percent") << "line%20one";
    QTest::newRow("korean") << "라인 1";
}

void ConnectionTest::opensExistingFile()
{
    QFETCH(QString, subfolder);
    TestFolder folder;
    const QString dir = folder.file(subfolder);
    QVERIFY(QDir().mkpath(dir));
    createModelDatabase(dir);
    kvl::test::insertRows(kvl::modelDatabasePath(dir), {kvl::test::modelRow("KM-1")});

    Connection c;
    c.setConnectionString(connectionStringFor(kvl::modelDatabasePath(dir)));
    c.setMode(adModeReadWrite);
    c.Open();
    QCOMPARE(c.State(), int(adStateOpen));
    QCOMPARE(c.Mode(), int(adModeReadWrite));

    // The file opened is the one named, read and written.
    Recordset rs;
    rs.Open(QStringLiteral("insert into Master (Model) values (?)"), c, adOpenStatic,
            adLockOptimistic, -1, {QStringLiteral("KM-2")});
    c.Close();
    QCOMPARE(kvl::test::countRows(kvl::modelDatabasePath(dir)), 2);
    QCOMPARE(entries(dir), QStringList{QStringLiteral("Korvel_DB.mdb")});
}

void ConnectionTest::missingFileFailsAndCreatesNothing()
{
    TestFolder folder;
    Connection c;
    c.setMode(adModeReadWrite);
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             c.Open(connectionStringFor(folder.file("Korvel_DB.mdb"))));
    QCOMPARE(c.State(), int(adStateClosed));
    QVERIFY(entries(folder.path()).isEmpty());
}

void ConnectionTest::emptyConnectionStringFails()
{
    Connection c;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.Open());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.Open(QStringLiteral("Data Source =")));
    QCOMPARE(c.State(), int(adStateClosed));
}

void ConnectionTest::randomBytesFailAndStayUnchanged()
{
    TestFolder folder;
    QByteArray bytes(4096, Qt::Uninitialized);
    QRandomGenerator gen(20261222);
    for (char& b : bytes)
        b = char(gen.bounded(256));
    bytes.replace(0, 16, "not a model file"); // never an SQLite header by chance
    folder.write("Korvel_DB.mdb", bytes);

    Connection c;
    c.setMode(adModeReadWrite);
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             c.Open(connectionStringFor(folder.file("Korvel_DB.mdb"))));
    QCOMPARE(c.State(), int(adStateClosed));
    QCOMPARE(readAll(folder.file("Korvel_DB.mdb")), bytes);
    QCOMPARE(entries(folder.path()), QStringList{QStringLiteral("Korvel_DB.mdb")});
}

void ConnectionTest::lockedFileFailsAfterShortWait()
{
    TestFolder folder;
    createModelDatabase(folder.path());
    const QString path = kvl::modelDatabasePath(folder.path());

    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
        writer.setDatabaseName(path);
        QVERIFY(writer.open());
        QSqlQuery lock(writer);
        QVERIFY(lock.exec(QStringLiteral("begin exclusive")));

        Connection c;
        c.setMode(adModeReadWrite);
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c.Open(connectionStringFor(path)));
        // The busy wait is about a second; the bound only shows it is not the driver's
        // five seconds or an endless wait, with room for a loaded machine.
        QVERIFY2(timer.elapsed() < 4500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(c.State(), int(adStateClosed));

        QVERIFY(lock.exec(QStringLiteral("rollback")));
        c.Open(connectionStringFor(path));
        QCOMPARE(c.State(), int(adStateOpen));
        lock.finish();
        writer.close();
    }
    QSqlDatabase::removeDatabase("writer");
}

void ConnectionTest::readOnlyModeRefusesWrites()
{
    TestFolder folder;
    createModelDatabase(folder.path());
    const QString path = kvl::modelDatabasePath(folder.path());
    kvl::test::insertRows(path, {kvl::test::modelRow("KM-1")});

    Connection c;
    c.setMode(adModeRead);
    c.Open(connectionStringFor(path));
    Recordset rs;
    rs.Open(QStringLiteral("select * from Master"), c);
    QCOMPARE(rs.RecordCount(), 1);
    rs.Close();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, rs.Open(QStringLiteral("delete from Master"), c));
    c.Close();
    QCOMPARE(kvl::test::countRows(path), 1);
}

void ConnectionTest::closeIsIdempotentAndReopens()
{
    TestFolder folder;
    createModelDatabase(folder.path());
    Connection c;
    c.Close();
    c.setConnectionString(connectionStringFor(kvl::modelDatabasePath(folder.path())));
    c.Open();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.Open());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.setConnectionString(QString()));
    c.Close();
    c.Close();
    QCOMPARE(c.State(), int(adStateClosed));
    c.Open();
    QCOMPARE(c.State(), int(adStateOpen));
    QVERIFY(c.database().isOpen());
}

void ConnectionTest::destructorRemovesQtConnection()
{
    TestFolder folder;
    createModelDatabase(folder.path());
    const QStringList before = QSqlDatabase::connectionNames();
    {
        Connection a;
        Connection b;
        a.Open(connectionStringFor(kvl::modelDatabasePath(folder.path())));
        b.Open(connectionStringFor(kvl::modelDatabasePath(folder.path())));
        QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 2);
        Recordset rs;
        rs.Open(QStringLiteral("select * from Master"), a);
    }
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

QTEST_GUILESS_MAIN(ConnectionTest)
#include "tst_connection.moc"
