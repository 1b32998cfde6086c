/*
 * Exercises creating, filling, listing and querying a SQLite model file, and checks what stays on
 * disk after a refusal. A typical test makes the file in its own folder, adds rows with a helper
 * or by importing a CSV file, then reads them back through the listing, a row count or a query.
 * Several tests run on two kinds of file, one made by createModelDatabase and one with a plain
 * table, because look-ups must give the same answer on both. Tests that open their own Qt
 * connection finish the query, close the connection and let both handles go before removing it by
 * name.
 */
#include "database/Connection.h"
#include "database/Recordset.h"
#include "modeltools/ModelFile.h"
#include "modeltools/ModelFileError.h"
#include "tests/support/MasterTable.h"
#include "tests/support/ModelRows.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace kvl::database;
using kvl::test::csvHeader;
using kvl::test::csvRow;
using kvl::test::entries;
using kvl::test::readAll;
using kvl::test::TestFolder;

namespace
{

// The model file of a new folder: made by db init, or by another tool whose columns compare
// with letter case.
QString modelFile(const TestFolder& folder, bool madeByInit)
{
    if (madeByInit) {
        kvl::modeltools::createModelDatabase(folder.path());
    } else {
        // Opening for writing creates an empty file, which SQLite takes as an empty database. The
        // temporary QFile closes at the end of this statement, before the table is added.
        QFile(kvl::modelDatabasePath(folder.path())).open(QIODevice::WriteOnly);
        kvl::test::createPlainMasterTable(kvl::modelDatabasePath(folder.path()));
    }
    return kvl::modelDatabasePath(folder.path());
}

// Joins the first two columns of each row, as in "KM-1/450", so one comparison shows which models
// are stored, in what order, and whether an update reached them.
QStringList modelsOf(const QList<QStringList>& rows)
{
    QStringList models;
    for (const QStringList& row : rows)
        models << row.value(0) + QLatin1Char('/') + row.value(1);
    return models;
}

} // namespace

// Each test builds its own folder, so none depends on rows or files left by another.
class ModelFileTest : public QObject
{
    Q_OBJECT
private slots:
    void createsEmptyMasterTable();
    void indexRefusesTheSameModel_data();
    void indexRefusesTheSameModel();
    void lookupsUseTheIndex_data();
    void lookupsUseTheIndex();
    void fileWithoutIndexKeepsWorking();
    void lookupsIgnoreLetterCaseOnEveryFile_data();
    void lookupsIgnoreLetterCaseOnEveryFile();
    void importLeavesOutModelsTheLookupFindsTwice_data();
    void importLeavesOutModelsTheLookupFindsTwice();
    void createRefusesExistingFile();
    void createRefusesMissingFolder();
    void importsExampleModels();
    void importAcceptsOtherHeaderForms();
    void importRefusesBadFiles_data();
    void importRefusesBadFiles();
    void importNeedsExistingDatabase();
    void importRefusesUnreadableFile();
};

void ModelFileTest::createsEmptyMasterTable()
{
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    QCOMPARE(entries(folder.path()), QStringList{QStringLiteral("Korvel_DB.mdb")});
    const QString path = kvl::modelDatabasePath(folder.path());
    // Accounts other than the file's owner must be able to read it.
    QVERIFY(QFileInfo(path).permissions().testFlag(QFile::ReadOther));

    {
        // The inner block ends the life of db and q before removeDatabase, which otherwise warns
        // that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "schema");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Sorting by type puts the index before the table, so the list can be compared as it
        // stands.
        QVERIFY(q.exec(QStringLiteral("select type, name from sqlite_master order by type")));
        QStringList objects;
        while (q.next())
            objects << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        QCOMPARE(objects, (QStringList{"index Master_Model", "table Master"}));

        // The rows come in the table's column order, so the comparison with masterColumns() checks
        // the order as well as the names.
        QVERIFY(q.exec(QStringLiteral("select name, type from pragma_table_info('Master')")));
        QStringList names;
        while (q.next()) {
            names << q.value(0).toString();
            QCOMPARE(q.value(1).toString(), QStringLiteral("TEXT"));
        }
        QCOMPARE(names, masterColumns());

        // Every column compares without regard to ASCII case.
        for (const QString& column : masterColumns()) {
            // Emptying the table first means that a count of 1 can come only from the row written
            // for this column.
            QVERIFY(q.exec(QStringLiteral("delete from Master")));
            QVERIFY(
                q.prepare(QStringLiteral("insert into Master (%1) values ('Abc')").arg(column)));
            QVERIFY(q.exec());
            QVERIFY(
                q.exec(QStringLiteral("select count(*) from Master where %1 = 'aBC'").arg(column)));
            QVERIFY(q.next());
            QVERIFY2(q.value(0).toInt() == 1, qPrintable(column));
        }
        QVERIFY(q.exec(QStringLiteral("delete from Master")));
        // Ends the active statement so that the connection can be closed.
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("schema");
    QCOMPARE(kvl::modeltools::listModels(folder.path()), QList<QStringList>{});
}

void ModelFileTest::indexRefusesTheSameModel_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("stored");
    QTest::newRow("same text") << "KM-450M" << false;
    QTest::newRow("other ASCII case") << "km-450m" << false;
    // The index ignores letter case but not blanks, so a name with a blank at either end is
    // another model and is stored.
    QTest::newRow("trailing blank") << "KM-450M " << true;
    QTest::newRow("leading blank") << " KM-450M" << true;
    // SQLite's NOCASE folds only the 26 ASCII letters. The table already holds the name with a
    // small é, and the capital É still counts as different.
    QTest::newRow("non-ASCII letters keep their case") << "KM-450M-É" << true;
}

void ModelFileTest::indexRefusesTheSameModel()
{
    // Written by another tool straight into the file, past the import's own checks.
    QFETCH(QString, second);
    QFETCH(bool, stored);
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    const QString path = kvl::modelDatabasePath(folder.path());
    // Two rows are in place before the insert under test, so the final count is 3 if it is stored
    // and 2 if the index refuses it.
    kvl::test::insertRows(path, {kvl::test::modelRow("KM-450M"), kvl::test::modelRow("KM-450M-é")});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other-tool");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("insert into Master (Model) values (?)")));
        q.addBindValue(second);
        QCOMPARE(q.exec(), stored);
        // The driver's error must also be recognised as a duplicate key, not just as some failure.
        if (!stored)
            QVERIFY(isDuplicateKey(q.lastError()));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("other-tool");
    QCOMPARE(kvl::test::countRows(path), stored ? 3 : 2);
}

void ModelFileTest::lookupsUseTheIndex_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("label look-up and duplicate test") << selectModelSql(Dialect::File);
    QTest::newRow("update") << updateModelSql(Dialect::File);
    QTest::newRow("delete") << deleteModelSql(Dialect::File);
}

void ModelFileTest::lookupsUseTheIndex()
{
    // Without the index every look-up reads the whole table, and an import of n models
    // takes time in n squared.
    QFETCH(QString, sql);
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    QString plan;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "plan");
        db.setDatabaseName(kvl::modelDatabasePath(folder.path()));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // EXPLAIN QUERY PLAN only describes the statement, so the update and the delete change
        // nothing here.
        QVERIFY(q.prepare(QStringLiteral("explain query plan ") + sql));
        // The driver refuses to run a statement when the number of bound values differs from the
        // number of placeholders. The values themselves play no part in the check.
        for (qsizetype i = 0; i < sql.count(QLatin1Char('?')); ++i)
            q.addBindValue(QStringLiteral("KM-1"));
        QVERIFY(q.exec());
        // The fourth column of each plan row holds the readable description of that step.
        while (q.next())
            plan += q.value(3).toString() + QLatin1Char('\n');
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("plan");
    // The "(Model=?)" part matters: it shows a search for one key, where a scan through the whole
    // index would not carry it.
    QVERIFY2(plan.contains(QStringLiteral("USING INDEX Master_Model (Model=?)")), qPrintable(plan));
}

void ModelFileTest::fileWithoutIndexKeepsWorking()
{
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    const QString path = kvl::modelDatabasePath(folder.path());
    // With the unique index gone, the table can hold two rows whose names differ only in case,
    // which the next step inserts.
    kvl::test::dropModelIndex(path);
    kvl::test::insertRows(
        path, {kvl::test::modelRow("KM-TWICE", "410"), kvl::test::modelRow("km-twice", "420")});

    folder.write("m.csv", csvHeader() + csvRow("KM-NEW"));
    QCOMPARE(kvl::modeltools::importModels(folder.path(), folder.file("m.csv")), 1);
    folder.write("again.csv", csvHeader() + csvRow("KM-NEW-2") + csvRow("Km-Twice"));
    try {
        kvl::modeltools::importModels(folder.path(), folder.file("again.csv"));
        QFAIL("imported a model that is in the table");
    } catch (const kvl::modeltools::ModelFileError& e) {
        QCOMPARE(e.line(), 3);
        QVERIFY2(QString::fromStdString(e.what()).contains("already in the database"), e.what());
    }
    const QList<QStringList> models = kvl::modeltools::listModels(folder.path());
    // The two doubled rows and KM-NEW make three. KM-NEW-2 is absent although its own line was
    // good, because a refused import adds none of its rows.
    QCOMPARE(models.size(), 3);
    QCOMPARE(models.at(2).first(), QStringLiteral("KM-NEW"));

    Connection c;
    Recordset rs;
    // Both spellings match, and the record read first is the one inserted first, with 410.
    openModelQuery(c, rs, path, selectModelSql(Dialect::File), {QStringLiteral("KM-TWICE")});
    QCOMPARE(rs.RecordCount(), 2);
    QCOMPARE(rs.Value(1).toString(), QStringLiteral("410"));
}

void ModelFileTest::lookupsIgnoreLetterCaseOnEveryFile_data()
{
    QTest::addColumn<bool>("madeByInit");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("found");
    // Every wanted name is tried on both kinds of file with the same expected answer.
    for (const bool init : {true, false}) {
        const char* kind = init ? "db init" : "no collation";
        QTest::addRow("%s: same text", kind) << init << "KM-1É" << true;
        QTest::addRow("%s: ASCII letters in other case", kind) << init << "km-1É" << true;
        QTest::addRow("%s: other letters keep their case", kind) << init << "KM-1é" << false;
        QTest::addRow("%s: a blank counts", kind) << init << "KM-1É " << false;
        // Were the look-up to use LIKE, "KM-%" would match both rows of the test; compared as
        // plain text it matches neither.
        QTest::addRow("%s: a wildcard is ordinary", kind) << init << "KM-%" << false;
    }
}

void ModelFileTest::lookupsIgnoreLetterCaseOnEveryFile()
{
    // A label's lookup, the window's duplicate test, its update and its delete all find the
    // model as the old files' engine found it, whatever the file's own collation.
    QFETCH(bool, madeByInit);
    QFETCH(QString, wanted);
    QFETCH(bool, found);
    TestFolder folder;
    const QString path = modelFile(folder, madeByInit);
    kvl::test::insertRows(path, {kvl::test::modelRow("KM-1É", "410"), kvl::test::modelRow("KM-2")});

    Connection c;
    Recordset rs;
    openModelQuery(c, rs, path, selectModelSql(Dialect::File), {wanted});
    // KM-2 is in the table as well, so a count of 1 also shows that the condition picks out a
    // single row.
    QCOMPARE(rs.RecordCount(), found ? 1 : 0);
    if (found)
        QCOMPARE(rs.Value(0).toString(), QStringLiteral("KM-1É"));
    // The same recordset and connection serve the update and the delete below, so both are closed
    // between uses.
    rs.Close();
    c.Close();

    // The statement takes eight new values, for the columns after Model, and then the name to look
    // for. The order of binding must follow that of the placeholders.
    QVariantList update;
    for (int i = 1; i < 9; ++i)
        update << QStringLiteral("500");
    update << wanted;
    openModelQuery(c, rs, path, updateModelSql(Dialect::File), update);
    c.Close();
    // A name that is found turns 410 into 500; one that is not leaves it alone. KM-2 keeps 450 in
    // both cases, so the update touches no other row.
    QCOMPARE(modelsOf(kvl::modeltools::listModels(folder.path())),
             (QStringList{found ? "KM-1É/500" : "KM-1É/410", "KM-2/450"}));

    openModelQuery(c, rs, path, deleteModelSql(Dialect::File), {wanted});
    c.Close();
    QCOMPARE(kvl::test::countRows(path), found ? 1 : 2);
}

void ModelFileTest::importLeavesOutModelsTheLookupFindsTwice_data()
{
    QTest::addColumn<bool>("madeByInit");
    for (const bool init : {true, false})
        QTest::newRow(init ? "db init" : "no collation") << init;
}

void ModelFileTest::importLeavesOutModelsTheLookupFindsTwice()
{
    // What repeats a model is what the lookup finds: on a file whose column compares with case
    // as on one made by db init, whose unique index would refuse the same rows.
    QFETCH(bool, madeByInit);
    TestFolder folder;
    modelFile(folder, madeByInit);
    folder.write("m.csv", csvHeader() + csvRow("KM-1") + csvRow("km-1") + csvRow("  ") +
                              csvRow("KM-2") + csvRow("KM-1") + csvRow("KM-1 ") + csvRow(""));
    const auto store = ModelStore::file(kvl::modelDatabasePath(folder.path()));
    const kvl::modeltools::ImportReport report = kvl::modeltools::importModels(
        store, folder.file("m.csv"), kvl::modeltools::RepeatRule::LeaveOut);
    QCOMPARE(report.added, 3);
    QStringList leftOut;
    for (const kvl::modeltools::LeftOutModel& model : report.leftOut)
        leftOut << kvl::modeltools::describe(model);
    QCOMPARE(leftOut, (QStringList{"line 3: the model \"km-1\" repeats line 2",
                                   "line 4: the model name is empty",
                                   "line 6: the model \"KM-1\" repeats line 2",
                                   "line 8: the model name is empty"}));
    QCOMPARE(report.leftOut.at(0).line, 3);
    // The first row of each model is the one kept; a trailing blank makes another model.
    QCOMPARE(modelsOf(kvl::modeltools::listModels(folder.path())),
             (QStringList{"KM-1/450", "KM-2/450", "KM-1 /450"}));

    // Refused as a whole, the same rows change nothing.
    TestFolder strict;
    const QString path = modelFile(strict, madeByInit);
    strict.write("m.csv", csvHeader() + csvRow("KM-1") + csvRow("km-1"));
    try {
        kvl::modeltools::importModels(ModelStore::file(path), strict.file("m.csv"),
                                      kvl::modeltools::RepeatRule::Refuse);
        QFAIL("imported a repeated model");
    } catch (const kvl::modeltools::ModelFileError& e) {
        QCOMPARE(e.line(), 3);
        QVERIFY2(QString::fromStdString(e.what()).contains("repeats line 2"), e.what());
    }
    QCOMPARE(kvl::test::countRows(path), 0);

    // A model already in the table is no repeat of the source: the import is refused.
    folder.write("more.csv", csvHeader() + csvRow("KM-3") + csvRow("km-2"));
    QVERIFY_THROWS_EXCEPTION(kvl::modeltools::ModelFileError,
                             kvl::modeltools::importModels(store, folder.file("more.csv"),
                                                           kvl::modeltools::RepeatRule::LeaveOut));
    // The count is still the three from the first import: KM-3 was new, but it is not added when
    // km-2 is refused.
    QCOMPARE(kvl::test::countRows(kvl::modelDatabasePath(folder.path())), 3);
}

void ModelFileTest::createRefusesExistingFile()
{
    TestFolder folder;
    // The content is not a database at all, so the refusal must rest on the file being there and
    // not on what it holds.
    folder.write("Korvel_DB.mdb", "an installation's own file");
    try {
        kvl::modeltools::createModelDatabase(folder.path());
        QFAIL("overwrote the file");
    } catch (const kvl::modeltools::ModelFileError& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains("already exists"), e.what());
    }
    QCOMPARE(readAll(folder.file("Korvel_DB.mdb")), QByteArray("an installation's own file"));
    // The refused creation leaves no second file behind.
    QCOMPARE(entries(folder.path()), QStringList{QStringLiteral("Korvel_DB.mdb")});

    TestFolder second;
    kvl::modeltools::createModelDatabase(second.path());
    kvl::test::insertRows(kvl::modelDatabasePath(second.path()), {kvl::test::modelRow("KM-1")});
    // The same refusal for a real model file, whose one row must survive.
    QVERIFY_THROWS_EXCEPTION(kvl::modeltools::ModelFileError,
                             kvl::modeltools::createModelDatabase(second.path()));
    QCOMPARE(kvl::modeltools::listModels(second.path()).size(), 1);
}

void ModelFileTest::createRefusesMissingFolder()
{
    TestFolder folder;
    QVERIFY_THROWS_EXCEPTION(kvl::modeltools::ModelFileError,
                             kvl::modeltools::createModelDatabase(folder.file("absent")));
    // The missing folder is not created on the way to the error.
    QVERIFY(entries(folder.path()).isEmpty());
}

void ModelFileTest::importsExampleModels()
{
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    const QString csv = kvl::test::examplesDir() + QStringLiteral("/models.csv");
    QCOMPARE(kvl::modeltools::importModels(folder.path(), csv), 6);

    const QList<QStringList> models = kvl::modeltools::listModels(folder.path());
    QCOMPARE(models.size(), 6);
    // The values come back as the text of the CSV file: "13.90" keeps its final zero, which a
    // stored number would lose.
    QCOMPARE(models.first(),
             (QStringList{"KM-410M-108H", "410", "31.45", "13.04", "37.32", "13.90", "1500",
                          "Mono PERC half-cell, IEC 61215 / IEC 61730", "21.5"}));
    QCOMPARE(models.at(3).at(7), QStringLiteral("단결정 양면 태양전지 모듈"));
    for (const QStringList& model : models) {
        QCOMPARE(model.size(), 9);
        QCOMPARE(model.at(6), QStringLiteral("1500"));
    }

    // The models are found as a label request looks them up.
    Connection c;
    Recordset rs;
    // The SQL is written out here instead of taken from selectModelSql, so the stored name must
    // match as it is, without help from that function.
    openModelQuery(c, rs, kvl::modelDatabasePath(folder.path()),
                   QStringLiteral("select * from Master where Model = ?"),
                   {QStringLiteral("KM-480B-120H")});
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.Value(8).toString(), QStringLiteral("27.5"));

    // A second import of the same file adds nothing.
    try {
        kvl::modeltools::importModels(folder.path(), csv);
        QFAIL("imported the models twice");
    } catch (const kvl::modeltools::ModelFileError& e) {
        QCOMPARE(e.line(), 2);
        QVERIFY2(QString::fromStdString(e.what()).contains("already in the database"), e.what());
    }
    QCOMPARE(kvl::modeltools::listModels(folder.path()).size(), 6);
}

void ModelFileTest::importAcceptsOtherHeaderForms()
{
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    // The header starts with a byte-order mark, has blanks around a name, writes two names in
    // small letters and puts the weight first. Columns are matched by name, so 28.6 ends up last
    // in the listed row. The blank line adds no model, and the empty last field is stored as empty
    // text.
    folder.write("m.csv", "\xEF\xBB\xBF"
                          "weight , model,MaxPower,VoltageAtPmax,CurrentAtPmax,OpenCircuitVoltage,"
                          "OpenCircuitCurrent,MaxSystemVoltage,TxtLine\r\n"
                          "28.6,KM-O'NEIL-550,550,41.9,13.13,49.9,14.00,1500,\"say \"\"hi\"\"\"\r\n"
                          "\r\n"
                          "22.0,\"' OR '1'='1\",430,32.3,13.32,38.9,14.02,1500,\r\n");
    QCOMPARE(kvl::modeltools::importModels(folder.path(), folder.file("m.csv")), 2);
    QCOMPARE(kvl::modeltools::listModels(folder.path()),
             (QList<QStringList>{
                 {"KM-O'NEIL-550", "550", "41.9", "13.13", "49.9", "14.00", "1500", "say \"hi\"",
                  "28.6"},
                 {"' OR '1'='1", "430", "32.3", "13.32", "38.9", "14.02", "1500", "", "22.0"}}));

    // A header without rows is a valid file that adds nothing, unlike a file with no header, which
    // is refused.
    folder.write("header-only.csv", csvHeader());
    QCOMPARE(kvl::modeltools::importModels(folder.path(), folder.file("header-only.csv")), 0);
    QCOMPARE(kvl::test::countRows(kvl::modelDatabasePath(folder.path())), 2);
}

void ModelFileTest::importRefusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    QTest::newRow("too few fields") << csvHeader() + csvRow("KM-A") + "KM-B,450,41.2\n"
                                    << 3 << "3 fields, expected 9";
    // Replacing the line end with ",x" and a line end gives the row a tenth field.
    QTest::newRow("too many fields")
        << csvHeader() + csvRow("KM-A") + csvRow("KM-B").replace("\n", ",x\n") << 3
        << "10 fields, expected 9";
    // The name goes into the row as written, so its quotes act as CSV quotes and the x after them
    // is an error.
    QTest::newRow("bad quote") << csvHeader() + csvRow("\"KM-A\"x") << 2 << "closing quote";
    QTest::newRow("quote not closed")
        << csvHeader() + csvRow("KM-A") + csvRow("\"KM-B") << 3 << "not closed";
    // The byte C3 opens a two-byte character, but the comma that follows cannot continue it.
    QTest::newRow("invalid UTF-8")
        << csvHeader() + csvRow("KM-A") + csvRow("KM-B") + csvRow("KM-\xC3") << 4 << "UTF-8";
    QTest::newRow("header misses a column")
        << QByteArray("Model,MaxPower\n") + csvRow("KM-A") << 1 << "2 fields, not 9";
    QTest::newRow("header names an unknown column")
        << QByteArray(csvHeader()).replace("Weight", "Mass") + csvRow("KM-A") << 1
        << "\"Mass\" is not a column";
    // "model" repeats the Model column despite the small letter, since header names are compared
    // without regard to case.
    QTest::newRow("header names a column twice")
        << QByteArray(csvHeader()).replace("Weight", "model") + csvRow("KM-A") << 1
        << "named twice";
    QTest::newRow("no header") << QByteArray() << 1 << "no header";
    QTest::newRow("model already in the table")
        << csvHeader() + csvRow("KM-A") + csvRow("KM-EXISTING") << 3 << "already in the database";
    QTest::newRow("model repeated in the file")
        << csvHeader() + csvRow("KM-A") + csvRow("KM-B") + csvRow("KM-A") << 4 << "repeats line 2";
    QTest::newRow("model repeated in another case")
        << csvHeader() + csvRow("KM-A") + "\n" + csvRow("km-a") << 4 << "repeats line 2";
    QTest::newRow("blank model") << csvHeader() + csvRow("KM-A") + csvRow("   ") << 3
                                 << "model name is empty";
}

void ModelFileTest::importRefusesBadFiles()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, line);
    QFETCH(QString, reason);
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    kvl::test::insertRows(kvl::modelDatabasePath(folder.path()),
                          {kvl::test::modelRow("KM-EXISTING")});
    folder.write("bad.csv", csv);
    // The bytes are kept to show that a refused import does not write to the file, even when good
    // rows come before the bad one.
    const QByteArray before = readAll(kvl::modelDatabasePath(folder.path()));

    try {
        kvl::modeltools::importModels(folder.path(), folder.file("bad.csv"));
        QFAIL("imported a bad file");
    } catch (const kvl::modeltools::ModelFileError& e) {
        const QString what = QString::fromStdString(e.what());
        QCOMPARE(e.line(), line);
        // The message also has to name the CSV file, so the line number is looked for anywhere in
        // the text and not only at its start.
        QVERIFY2(what.contains(QStringLiteral("line %1:").arg(line)), qPrintable(what));
        QVERIFY2(what.contains(reason), qPrintable(what));
        QVERIFY2(what.contains(QStringLiteral("bad.csv")), qPrintable(what));
    }
    // The helper's row is a list of variants; converting it to strings gives the form that
    // listModels returns.
    QCOMPARE(kvl::modeltools::listModels(folder.path()),
             QList<QStringList>{QVariant(kvl::test::modelRow("KM-EXISTING")).toStringList()});
    QCOMPARE(readAll(kvl::modelDatabasePath(folder.path())), before);
    // No journal or temporary file may remain beside the database.
    QCOMPARE(entries(folder.path()), (QStringList{"Korvel_DB.mdb", "bad.csv"}));
}

void ModelFileTest::importNeedsExistingDatabase()
{
    TestFolder folder;
    folder.write("m.csv", csvHeader() + csvRow("KM-A"));
    // The missing database is reported as a DatabaseError, not as a fault of the CSV file. The
    // check below shows that no database was made, which SQLite does by default when it opens a
    // path that is absent.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             kvl::modeltools::importModels(folder.path(), folder.file("m.csv")));
    QCOMPARE(entries(folder.path()), QStringList{QStringLiteral("m.csv")});
}

void ModelFileTest::importRefusesUnreadableFile()
{
    TestFolder folder;
    kvl::modeltools::createModelDatabase(folder.path());
    // Here the database is present and the CSV file is not, so the error is a ModelFileError.
    QVERIFY_THROWS_EXCEPTION(
        kvl::modeltools::ModelFileError,
        kvl::modeltools::importModels(folder.path(), folder.file("absent.csv")));
}

// The tests need no window, so this main creates only a QCoreApplication. The .moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ModelFileTest)
#include "tst_modelfile.moc"
