/*
 * Checks that a Connection opens the model file its connection string names, and that a refused
 * opening throws DatabaseError and leaves the state closed. connectionStringFor puts a path into
 * such a string and dataSourceOf takes it out again, so these two come first and the later tests
 * build on them. Files are made by createModelDatabase and inspected afterwards by path, not
 * through the connection under test. Settings go in before Open(), since an open connection
 * refuses a new string or wait.
 */
#include "database/Connection.h"
#include "database/ModelStore.h"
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
    void lockedFileFailsAfterShortWait_data();
    void lockedFileFailsAfterShortWait();
    void readOnlyModeRefusesWrites();
    void closeIsIdempotentAndReopens();
    void destructorRemovesQtConnection();
};

void ConnectionTest::connectionStringForm()
{
    QCOMPARE(connectionStringFor(QStringLiteral("/line/Korvel_DB.mdb")),
             QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source =/line/Korvel_DB.mdb"));
    // A path with a blank, #, ? and a percent escape comes back letter for letter, so neither
    // function encodes or decodes it.
    const QString odd = QStringLiteral("/a b/#1?%20/Korvel_DB.mdb");
    QCOMPARE(dataSourceOf(connectionStringFor(odd)), odd);
}

// The key is found whatever its case, its place and the blanks round it; the value ends at a
// semicolon and loses its outer blanks. " Data Source = /l/a b.mdb;Persist Security Info=False"
// thus gives "/l/a b.mdb", the inner blank kept. Without the key the result is an empty path, not
// an error.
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
    // The first equals sign ends the key; later ones belong to the path.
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

// In a URI ?, # and % have a meaning, and SQLite can take file names as URIs: read that way,
// line?mode=ro would end at the question mark and name another file.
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
    kvl::modeltools::createModelDatabase(dir);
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
    // Closed before the count and the listing: one row from insertRows and one from the statement
    // make 2, and no journal is left beside the database.
    c.Close();
    QCOMPARE(kvl::test::countRows(kvl::modelDatabasePath(dir)), 2);
    QCOMPARE(entries(dir), QStringList{QStringLiteral("Korvel_DB.mdb")});
}

// SQLite by default creates a missing file when it opens one for reading and writing, hence the
// read-write mode here and the look into the folder afterwards.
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

// Once there is no string, once a key without a value. SQLite takes an empty file name for a
// temporary database and would open it, so the empty path has to be refused before that.
void ConnectionTest::emptyConnectionStringFails()
{
    Connection c;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.Open());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.Open(QStringLiteral("Data Source =")));
    QCOMPARE(c.State(), int(adStateClosed));
}

// SQLite reads a file's header at the first access, not when it is opened, so the exception from
// Open() shows that Open() itself touches the file.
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

void ConnectionTest::lockedFileFailsAfterShortWait_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<int>("waitMs"); // 0: the system's wait
    QTest::newRow("the system's second") << "connection" << 0;
    QTest::newRow("a connection's own wait") << "connection" << 100;
    QTest::newRow("a line store's own wait") << "store" << 100;
}

// A second Qt connection holds the file while c tries to open it; after the rollback the same c
// has to succeed, so a failed attempt must leave it usable.
void ConnectionTest::lockedFileFailsAfterShortWait()
{
    QFETCH(QString, opener);
    QFETCH(int, waitMs);
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    const QString path = kvl::modelDatabasePath(folder.path());
    // The control's store waits as long as a bare connection.
    QCOMPARE(ModelStore::forFolder(folder.path(), QString(), QString()).busyWait(), fileBusyWait);

    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
        writer.setDatabaseName(path);
        QVERIFY(writer.open());
        QSqlQuery lock(writer);
        // A plain begin takes no lock until a statement uses the file; exclusive takes it at once
        // and, in SQLite's default journal mode, shuts out readers too.
        QVERIFY(lock.exec(QStringLiteral("begin exclusive")));

        Connection c;
        Recordset rs;
        const std::chrono::milliseconds wait =
            waitMs == 0 ? fileBusyWait : std::chrono::milliseconds(waitMs);
        // Called twice, under the lock and after it. Setting the wait again on the second call
        // works because the failed Open() left c closed; on an open connection setBusyWait throws.
        const auto open = [&] {
            if (opener == QLatin1String("store")) {
                // Kept when the store is pointed at the statement's file.
                const ModelStore store = ModelStore::file(path).withBusyWait(wait).at(path);
                openModelQuery(c, rs, store, QStringLiteral("select * from Master"));
            } else {
                // With 0 the wait is left unset, so that row measures the connection's default.
                if (waitMs != 0)
                    c.setBusyWait(wait);
                c.setMode(adModeReadWrite);
                c.Open(connectionStringFor(path));
            }
        };
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, open());
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(c.State(), int(adStateClosed));
        if (waitMs == 0) {
            // About a second: it waits, and not for the driver's five seconds or endlessly,
            // with room for a loaded machine.
            QVERIFY2(elapsed >= 400 && elapsed < 4500, qPrintable(QString::number(elapsed)));
        } else {
            // The caller's wait, not the system's.
            QVERIFY2(elapsed < fileBusyWait.count(), qPrintable(QString::number(elapsed)));
        }

        QVERIFY(lock.exec(QStringLiteral("rollback")));
        open();
        QCOMPARE(c.State(), int(adStateOpen));
        rs.Close();
        c.Close();
        lock.finish();
        writer.close();
    }
    // Outside the block, since Qt wants the QSqlDatabase and QSqlQuery objects of a connection
    // gone before its name is removed.
    QSqlDatabase::removeDatabase("writer");
}

void ConnectionTest::readOnlyModeRefusesWrites()
{
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    const QString path = kvl::modelDatabasePath(folder.path());
    kvl::test::insertRows(path, {kvl::test::modelRow("KM-1")});

    Connection c;
    c.setMode(adModeRead);
    c.Open(connectionStringFor(path));
    Recordset rs;
    rs.Open(QStringLiteral("select * from Master"), c);
    QCOMPARE(rs.RecordCount(), 1);
    rs.Close();
    // The select before it worked on the same connection, so the refusal comes from the mode and
    // not from the file.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, rs.Open(QStringLiteral("delete from Master"), c));
    c.Close();
    QCOMPARE(kvl::test::countRows(path), 1);
}

// Close() is accepted before the first opening and twice in a row, while a second Open() and a
// change of string or wait are refused on an open connection. The last Open() has no argument: the
// string set at the start outlives Close().
void ConnectionTest::closeIsIdempotentAndReopens()
{
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    Connection c;
    c.Close();
    c.setConnectionString(connectionStringFor(kvl::modelDatabasePath(folder.path())));
    c.Open();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.Open());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.setConnectionString(QString()));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.setBusyWait(std::chrono::milliseconds(10)));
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
    kvl::modeltools::createModelDatabase(folder.path());
    const QStringList before = QSqlDatabase::connectionNames();
    {
        Connection a;
        Connection b;
        a.Open(connectionStringFor(kvl::modelDatabasePath(folder.path())));
        b.Open(connectionStringFor(kvl::modelDatabasePath(folder.path())));
        // Two at once on one file: if both used the same name, Qt would replace the first
        // connection and the list would grow by 1, not 2.
        QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 2);
        Recordset rs;
        // rs is still open when the block ends. Declared last, it is destroyed first, before the
        // connection it reads from.
        rs.Open(QStringLiteral("select * from Master"), a);
    }
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

QTEST_GUILESS_MAIN(ConnectionTest)
#include "tst_connection.moc"
