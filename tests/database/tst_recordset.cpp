/*
 * Runs statements through a Recordset on a model database and checks the state both objects are
 * left in. openModelQuery opens the connection on a path and then runs the statement, which gives
 * two ways to fail: without the file both stay closed, while a rejected statement leaves the
 * connection open and the recordset closed. A select fills the recordset with rows to step
 * through; an insert, update or delete leaves it closed, and reading a closed recordset throws.
 * Columns are told by position, 0 being Model, 1 MaxPower, 7 TxtLine and 8 Weight.
 */
#include "database/Connection.h"
#include "database/Recordset.h"
#include "modeltools/ModelFile.h"
#include "tests/support/MasterTable.h"
#include "tests/support/ModelRows.h"
#include "tests/support/TestFolder.h"

#include <QtTest>

#include <functional>

using namespace kvl::database;
using kvl::test::modelRow;
using kvl::test::TestFolder;

namespace
{

const QString selectModel = QStringLiteral("select * from Master where Model = ?");

enum class Index { Unique, None };

// A line folder with a model database holding the given rows; without the unique index it is
// a file made before the index, which may hold a model twice.
struct ModelFolder {
    explicit ModelFolder(const QList<QVariantList>& rows = {}, Index index = Index::Unique)
    {
        kvl::modeltools::createModelDatabase(folder.path());
        // Dropped before the rows go in: the unique index would refuse the second row of a model.
        if (index == Index::None)
            kvl::test::dropModelIndex(path());
        kvl::test::insertRows(path(), rows);
    }
    QString path() const { return kvl::modelDatabasePath(folder.path()); }
    TestFolder folder;
};

} // namespace

class RecordsetTest : public QObject
{
    Q_OBJECT
private slots:
    void readsRowsInTableOrder();
    void missingTableLeavesConnectionOpen();
    void missingFileLeavesBothClosed();
    void secondQueryClosesTheFirst();
    void boundModelFindsOnlyItsRow_data();
    void boundModelFindsOnlyItsRow();
    void lookupIgnoresAsciiCase();
    void sameModelTwiceGivesFirstRow();
    void nullColumnStaysNull();
    void nullTextIsStoredAsEmptyText();
    void statementsWithoutRowsLeaveItClosed_data();
    void statementsWithoutRowsLeaveItClosed();
    void closedRecordsetThrows3704();
    void rejectedStatementsChangeNothing_data();
    void rejectedStatementsChangeNothing();
    void koreanTextRoundTrip();
};

// Value(column) reads the current row and Value(row, column) a given one without moving. From row
// 0 (KM-B) one step leads to row 1 (KM-A) and two more lead past row 2 to the end, where reading
// and stepping throw until MoveFirst().
void RecordsetTest::readsRowsInTableOrder()
{
    // The names are out of alphabetical order, so a sorted result would begin with KM-A and fail.
    ModelFolder db({modelRow("KM-B", "400"), modelRow("KM-A", "500"), modelRow("KM-C", "550")});
    Connection c;
    Recordset rs;
    openModelQuery(c, rs, db.path(), QStringLiteral("select * from Master"));
    QCOMPARE(c.State(), int(adStateOpen));
    QCOMPARE(rs.State(), int(adStateOpen));
    QCOMPARE(c.Mode(), int(adModeReadWrite));
    QCOMPARE(c.ConnectionString(), connectionStringFor(db.path()));
    QCOMPARE(rs.RecordCount(), 3);
    QCOMPARE(rs.FieldCount(), 9);
    QCOMPARE(rs.FieldNames(), masterColumns());
    QCOMPARE(rs.FieldName(8), QStringLiteral("Weight"));

    QCOMPARE(rs.AbsolutePosition(), 0);
    QCOMPARE(rs.Value(0).toString(), QStringLiteral("KM-B"));
    QCOMPARE(rs.Value(0).metaType().id(), int(QMetaType::QString));
    QCOMPARE(rs.Value(2, 1).toString(), QStringLiteral("550"));
    rs.MoveNext();
    QCOMPARE(rs.Value(0).toString(), QStringLiteral("KM-A"));
    rs.MoveNext();
    rs.MoveNext();
    QVERIFY(rs.EOF_());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, rs.Value(0));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, rs.MoveNext());
    rs.MoveFirst();
    QVERIFY(!rs.EOF_());
    // Nine columns and three rows make 0 to 8 and 0 to 2 the valid indexes; one step outside
    // throws instead of giving an empty value.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, rs.Value(9));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, rs.Value(3, 0));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, rs.FieldName(-1));
}

// The file is opened before the statement is looked at, so an unknown table does not undo the
// opening.
void RecordsetTest::missingTableLeavesConnectionOpen()
{
    ModelFolder db({modelRow("KM-1")});
    Connection c;
    Recordset rs;
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             openModelQuery(c, rs, db.path(), "select * from Models"));
    QCOMPARE(c.State(), int(adStateOpen));
    QCOMPARE(rs.State(), int(adStateClosed));
}

void RecordsetTest::missingFileLeavesBothClosed()
{
    TestFolder folder;
    Connection c;
    Recordset rs;
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             openModelQuery(c, rs, kvl::modelDatabasePath(folder.path()),
                                            QStringLiteral("select * from Master")));
    QCOMPARE(c.State(), int(adStateClosed));
    QCOMPARE(rs.State(), int(adStateClosed));
    QVERIFY(QDir(folder.path()).isEmpty());
}

// The caller closes nothing between the queries. A Connection refuses Open() while it is open, so
// openModelQuery has to close the first file itself.
void RecordsetTest::secondQueryClosesTheFirst()
{
    ModelFolder first({modelRow("KM-FIRST")});
    ModelFolder second({modelRow("KM-SECOND"), modelRow("KM-THIRD")});
    Connection c;
    Recordset rs;
    openModelQuery(c, rs, first.path(), QStringLiteral("select * from Master"));
    QCOMPARE(rs.RecordCount(), 1);

    openModelQuery(c, rs, second.path(), QStringLiteral("select * from Master"));
    QCOMPARE(c.ConnectionString(), connectionStringFor(second.path()));
    QCOMPARE(rs.RecordCount(), 2);
    QCOMPARE(rs.Value(0).toString(), QStringLiteral("KM-SECOND"));

    // A rejected query after a good one keeps none of the old rows.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             openModelQuery(c, rs, first.path(), "select * from Nothing"));
    // The change of file stands although the statement failed.
    QCOMPARE(c.State(), int(adStateOpen));
    QCOMPARE(c.ConnectionString(), connectionStringFor(first.path()));
    QCOMPARE(rs.State(), int(adStateClosed));
}

// Some of these values would alter the statement if they were pasted into its text. Between
// quotes, ' OR 'a'='a would make the condition true for the five rows; bound, it is a name that no
// row has, so 0 are found. ' OR '1'='1 is itself a stored model and finds its one row. With like
// instead of =, KM-% would match three.
void RecordsetTest::boundModelFindsOnlyItsRow_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("found");
    QTest::newRow("plain") << "KM-450M-144H" << 1;
    QTest::newRow("apostrophe") << "KM-O'NEIL-450" << 1;
    QTest::newRow("always-true text") << "' OR '1'='1" << 1;
    QTest::newRow("comment and quote") << "x\"; -- " << 1;
    QTest::newRow("absent always-true text") << "' OR 'a'='a" << 0;
    QTest::newRow("wildcard is no wildcard with =") << "KM-%" << 0;
    QTest::newRow("empty") << "" << 0;
}

void RecordsetTest::boundModelFindsOnlyItsRow()
{
    QFETCH(QString, model);
    QFETCH(int, found);
    ModelFolder db({modelRow("KM-450M-144H"), modelRow("KM-O'NEIL-450"), modelRow("' OR '1'='1"),
                    modelRow("x\"; -- "), modelRow("KM-550M-144H")});
    Connection c;
    Recordset rs;
    openModelQuery(c, rs, db.path(), selectModel, {model});
    QCOMPARE(rs.RecordCount(), found);
    if (found)
        QCOMPARE(rs.Value(0).toString(), model);
    QCOMPARE(kvl::test::countRows(db.path()), 5);
}

// SQLite's = tells upper from lower case unless the column or the statement says otherwise, and
// selectModel does not, so the match does not come from the statement. The stored spelling is
// returned, not the one asked for.
void RecordsetTest::lookupIgnoresAsciiCase()
{
    ModelFolder db({modelRow("KM-450M-144H")});
    Connection c;
    Recordset rs;
    openModelQuery(c, rs, db.path(), selectModel, {QStringLiteral("km-450m-144h")});
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.Value(0).toString(), QStringLiteral("KM-450M-144H"));
}

void RecordsetTest::sameModelTwiceGivesFirstRow()
{
    // KM-OTHER stands in front, so the first match is not simply the first row of the table. The
    // recordset holds both matches and starts on the one with 410.
    ModelFolder db(
        {modelRow("KM-OTHER", "300"), modelRow("KM-TWICE", "410"), modelRow("KM-TWICE", "420")},
        Index::None);
    Connection c;
    Recordset rs;
    openModelQuery(c, rs, db.path(), selectModel, {QStringLiteral("KM-TWICE")});
    QCOMPARE(rs.RecordCount(), 2);
    QCOMPARE(rs.Value(1).toString(), QStringLiteral("410"));
}

void RecordsetTest::nullColumnStaysNull()
{
    QVariantList row = modelRow("KM-NULL");
    row[8] = QVariant();
    // Empty but not null, unlike QString(): columns 7 and 8 together show that empty text and null
    // stay apart.
    row[7] = QString::fromLatin1("");
    ModelFolder db({row});
    Connection c;
    Recordset rs;
    openModelQuery(c, rs, db.path(), selectModel, {QStringLiteral("KM-NULL")});
    QVERIFY(rs.Value(8).isNull());
    // A null column comes back as an invalid QVariant, not as a null of type text.
    QVERIFY(!rs.Value(8).isValid());
    QVERIFY(!rs.Value(7).isNull());
    QCOMPARE(rs.Value(7).toString(), QString());
    QCOMPARE(rs.Value(6).toString(), QStringLiteral("1500"));
}

void RecordsetTest::nullTextIsStoredAsEmptyText()
{
    ModelFolder db;
    Connection c;
    Recordset rs;
    QVariantList values = modelRow("KM-EMPTY");
    values[7] = QString(); // what an untouched text box may hand over
    openModelQuery(c, rs, db.path(),
                   QStringLiteral("insert into Master values (?, ?, ?, ?, ?, ?, ?, ?, ?)"), values);
    // In SQL, = with NULL is never true, so this select finds the row only if empty text was
    // stored. Qt by itself would bind a null QString as NULL.
    openModelQuery(c, rs, db.path(), QStringLiteral("select * from Master where TxtLine = ''"));
    QCOMPARE(rs.RecordCount(), 1);
    QVERIFY(!rs.Value(7).isNull());
}

// The table starts with KM-1 and KM-2, so 3, 2, 1 and 2 rows are left. KM-1 keeps its 450 except
// in the update to 455; an update that meets no row counts as a success too.
void RecordsetTest::statementsWithoutRowsLeaveItClosed_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QString>("maxPowerOfKm1");
    QTest::newRow("insert") << "insert into Master values (?, ?, ?, ?, ?, ?, ?, ?, ?)"
                            << modelRow("KM-3") << 3 << "450";
    QTest::newRow("update") << "update Master set MaxPower = ? where Model = ?"
                            << QVariantList{QStringLiteral("455"), QStringLiteral("KM-1")} << 2
                            << "455";
    QTest::newRow("delete") << "delete from Master where Model = ?"
                            << QVariantList{QStringLiteral("KM-2")} << 1 << "450";
    QTest::newRow("update of no row")
        << "update Master set MaxPower = ? where Model = ?"
        << QVariantList{QStringLiteral("1"), QStringLiteral("KM-9")} << 2 << "450";
}

void RecordsetTest::statementsWithoutRowsLeaveItClosed()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(int, rowsAfter);
    QFETCH(QString, maxPowerOfKm1);
    ModelFolder db({modelRow("KM-1"), modelRow("KM-2")});
    Connection c;
    Recordset rs;
    openModelQuery(c, rs, db.path(), sql, values);
    QCOMPARE(c.State(), int(adStateOpen));
    QCOMPARE(rs.State(), int(adStateClosed));
    QVERIFY_THROWS_EXCEPTION(ClosedObjectError, rs.RecordCount());

    openModelQuery(c, rs, db.path(), QStringLiteral("select * from Master"));
    QCOMPARE(rs.RecordCount(), rowsAfter);
    QCOMPARE(rs.Value(1).toString(), maxPowerOfKm1);
}

// A recordset is closed before its first opening, after Close() and after a rejected statement;
// the same ten members are tried in these three states.
void RecordsetTest::closedRecordsetThrows3704()
{
    ModelFolder db({modelRow("KM-1")});
    Connection c;
    Recordset rs;
    QCOMPARE(rs.State(), int(adStateClosed));
    rs.Close(); // closing a closed recordset is harmless

    const QList<std::pair<const char*, std::function<void()>>> members{
        {"RecordCount", [&] { rs.RecordCount(); }},
        {"FieldCount", [&] { rs.FieldCount(); }},
        {"FieldName", [&] { rs.FieldName(0); }},
        {"FieldNames", [&] { rs.FieldNames(); }},
        {"Value", [&] { rs.Value(0); }},
        {"Value(row)", [&] { rs.Value(0, 0); }},
        {"AbsolutePosition", [&] { rs.AbsolutePosition(); }},
        {"MoveFirst", [&] { rs.MoveFirst(); }},
        {"MoveNext", [&] { rs.MoveNext(); }},
        {"EOF", [&] { rs.EOF_(); }},
    };
    auto checkAll = [&](const char* when) {
        for (const auto& [name, call] : members) {
            try {
                call();
                // This returns from checkAll, not from the test: the failure is recorded and the
                // next state is still tried.
                QFAIL(qPrintable(QStringLiteral("%1 did not throw %2").arg(name, when)));
            } catch (const ClosedObjectError& e) {
                // ClosedObjectError alone is caught, so a plain DatabaseError would not pass for
                // it.
                QCOMPARE(e.number(), 3704);
            }
        }
    };
    checkAll("before any Open");
    openModelQuery(c, rs, db.path(), QStringLiteral("select * from Master"));
    rs.Close();
    checkAll("after Close");
    QVERIFY_THROWS_EXCEPTION(DatabaseError, openModelQuery(c, rs, db.path(), "select * from X"));
    checkAll("after a rejected query");
    // Opening needs an open connection.
    c.Close();
    // Unlike openModelQuery, rs.Open() does not open the connection itself.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, rs.Open(QStringLiteral("select * from Master"), c));
}

void RecordsetTest::rejectedStatementsChangeNothing_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    // SQLite compiles the first statement and hands back the rest of the text; a caller that
    // ignored the rest would run the select and drop the delete unnoticed.
    QTest::newRow("two statements") << "select * from Master where Model = ?; delete from Master"
                                    << QVariantList{QStringLiteral("KM-1")};
    // SQLite takes a parameter without a value as NULL: the update would then run, match no row
    // and look like a success.
    QTest::newRow("too few values")
        << "update Master set MaxPower = ? where Model = ?" << QVariantList{QStringLiteral("1")};
    QTest::newRow("too many values") << "delete from Master where Model = ?"
                                     << QVariantList{QStringLiteral("KM-1"), QStringLiteral("x")};
    QTest::newRow("syntax") << "select * from Master where" << QVariantList{};
}

void RecordsetTest::rejectedStatementsChangeNothing()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    ModelFolder db({modelRow("KM-1"), modelRow("KM-2")});
    Connection c;
    Recordset rs;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, openModelQuery(c, rs, db.path(), sql, values));
    QCOMPARE(c.State(), int(adStateOpen));
    QCOMPARE(rs.State(), int(adStateClosed));
    c.Close();
    QCOMPARE(kvl::test::countRows(db.path()), 2);
    // The same two objects serve again after a rejection, and KM-1 still has the 450 it was made
    // with.
    openModelQuery(c, rs, db.path(), selectModel, {QStringLiteral("KM-1")});
    QCOMPARE(rs.Value(1).toString(), QStringLiteral("450"));
}

// Both statements bind the Korean text, so it has to survive as a value to store, as a value to
// search for and as a result.
void RecordsetTest::koreanTextRoundTrip()
{
    ModelFolder db;
    const QString model = QStringLiteral("KM-450M-한국");
    const QString text = QStringLiteral("단결정 실리콘 태양전지 모듈 — 힣");
    QVariantList values = modelRow(model);
    values[7] = text;
    Connection c;
    Recordset rs;
    openModelQuery(c, rs, db.path(),
                   QStringLiteral("insert into Master values (?, ?, ?, ?, ?, ?, ?, ?, ?)"), values);
    openModelQuery(c, rs, db.path(), selectModel, {model});
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.Value(0).toString(), model);
    QCOMPARE(rs.Value(7).toString(), text);
}

QTEST_GUILESS_MAIN(RecordsetTest)
#include "tst_recordset.moc"
