/*
 * Gives the table Master of an SQLite file a unique index on Model that ignores ASCII case, or
 * refuses with a list of the rows in its way. Inside one transaction it looks for an index that
 * already does the job, then collects the models held more than once, and creates the index only
 * when both searches come back empty. The helpers share that transaction's connection and report
 * failures as DatabaseError, which addModelIndex turns into a ModelFileError naming the file.
 */
#include "modeltools/ModelIndex.h"

#include "database/Connection.h"
#include "database/MasterSchema.h"
#include "database/Transaction.h"
#include "modeltools/ModelFileError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace kvl::modeltools
{

namespace
{

[[noreturn]] void failed(const QSqlQuery& query)
{
    throw database::DatabaseError(
        QStringLiteral("Statement failed: %1").arg(query.lastError().text()));
}

// The query comes back executed but standing before its first row, so callers begin with next().
QSqlQuery run(const database::Connection& connection, const QString& sql)
{
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(sql))
        failed(query);
    return query;
}

// NOCASE folds the 26 ASCII letters only.
QString asciiFolded(const QString& text)
{
    QString folded = text;
    // Only A to Z move, by 32: "K" (75) becomes "k" (107), while "Ä" stays. A full Unicode
    // lowering would merge "Ä1" and "ä1", which the index keeps apart, and report repeats that are
    // none.
    for (QChar& c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

// Collects the repeats in one pass over the sorted rows. With "AB1" in row 3, "X" in row 5 and
// "ab1" in row 9, the rows arrive as 3, 9, 5; the first two form a group spelled "AB1" and the
// lone 5 is dropped. Null models are skipped because a unique index accepts several of them.
QList<RepeatedModel> repeatsOn(const database::Connection& connection)
{
    // Sorted as the lookup compares, the rows of one model stand together.
    QSqlQuery rows = run(connection, QStringLiteral("select rowid, Model from Master where Model "
                                                    "is not null order by Model collate nocase, "
                                                    "rowid"));
    QList<RepeatedModel> repeats;
    QString key;
    RepeatedModel current;
    auto close = [&] {
        if (current.rowids.size() > 1)
            repeats << current;
    };
    while (rows.next()) {
        const QString model = rows.value(1).toString();
        const QString folded = asciiFolded(model);
        // The test for no rowids opens the first group even when the first model is an empty text,
        // which compares equal to the still null key.
        if (current.rowids.isEmpty() || folded != key) {
            close();
            key = folded;
            current = RepeatedModel{model, {}};
        }
        current.rowids << rows.value(0).toLongLong();
    }
    // No further row follows the last group to close it, so a repeat at the end of the order would
    // be lost without this call.
    close();
    rows.finish();
    // The groups stand in model order until here; sorting by first rowid lists them in table
    // order. Each has at least two rowids, so first() is valid.
    std::sort(repeats.begin(), repeats.end(), [](const RepeatedModel& a, const RepeatedModel& b) {
        return a.rowids.first() < b.rowids.first();
    });
    return repeats;
}

// Judges an index by what it enforces, whatever its name. In index_list, column 1 is the name and
// column 2 the unique flag.
bool hasIndexOn(const database::Connection& connection)
{
    QSqlQuery indexes = run(connection, QStringLiteral("pragma index_list(Master)"));
    QStringList unique;
    while (indexes.next())
        if (indexes.value(2).toInt() == 1)
            unique << indexes.value(1).toString();
    indexes.finish();
    for (const QString& name : std::as_const(unique)) {
        // A quote inside the index name is doubled so that it stays part of the quoted identifier.
        QSqlQuery columns = run(
            connection,
            QStringLiteral("pragma index_xinfo(\"%1\")").arg(QString(name).replace('"', "\"\"")));
        // The key columns (key = 1): exactly Model, compared without ASCII case.
        QStringList keys;
        while (columns.next())
            if (columns.value(5).toInt() == 1)
                keys << columns.value(2).toString().toLower() + QLatin1Char('/') +
                            columns.value(4).toString().toLower();
        columns.finish();
        // A unique index on Model and another column yields two keys and is passed over, since it
        // still lets a model repeat; so is a binary one, "model/binary".
        if (keys == QStringList{QStringLiteral("model/nocase")})
            return true;
    }
    return false;
}

// A name for the new index that no index or table of the file has.
QString freeIndexName(const database::Connection& connection)
{
    // Tries Master_Model, then Master_Model_1, Master_Model_2 and so on. The comparison ignores
    // case because SQLite's own names do.
    for (int n = 0;; ++n) {
        const QString name =
            n == 0 ? QStringLiteral("Master_Model") : QStringLiteral("Master_Model_%1").arg(n);
        QSqlQuery taken(connection.database());
        taken.prepare(QStringLiteral("select count(*) from sqlite_master where name = ? collate "
                                     "nocase"));
        taken.addBindValue(name);
        if (!taken.exec() || !taken.next())
            failed(taken);
        const bool used = taken.value(0).toInt() > 0;
        taken.finish();
        if (!used)
            return name;
    }
}

void openFile(database::Connection& connection, const QString& path, int mode)
{
    connection.setMode(mode);
    connection.Open(database::connectionStringFor(path));
}

} // namespace

QString describe(const QList<RepeatedModel>& repeats)
{
    QStringList lines;
    for (const RepeatedModel& repeat : repeats) {
        QStringList rowids;
        for (qint64 rowid : repeat.rowids)
            rowids << QString::number(rowid);
        lines << QStringLiteral("  \"%1\" in rows %2")
                     .arg(repeat.model, rowids.join(QStringLiteral(", ")));
    }
    return lines.join(QLatin1Char('\n'));
}

bool addModelIndex(const QString& path)
{
    try {
        database::Connection connection;
        openFile(connection, path, database::adModeReadWrite);
        bool added = false;
        // The write lock is taken before the repeats are looked for, so that no model stored
        // meanwhile comes between the look and the index.
        database::inTransaction(connection, [&] {
            // This return leaves only the lambda; added stays false and becomes the function's
            // result.
            if (hasIndexOn(connection))
                return;
            const QList<RepeatedModel> repeats = repeatsOn(connection);
            // Thrown before anything is written, so the table is unchanged.
            if (!repeats.isEmpty())
                throw ModelFileError(
                    QStringLiteral("%1 holds %2 more than once, so the unique index on Model "
                                   "is not added; keep one row of each (rows by rowid), then "
                                   "run this again:\n%3")
                        .arg(path,
                             repeats.size() == 1 ? QStringLiteral("a model")
                                                 : QStringLiteral("%1 models").arg(repeats.size()),
                             describe(repeats)),
                    0);
            // The collation has to match what hasIndexOn looks for, or a second run would not
            // recognise this index.
            run(connection, QStringLiteral("create unique index \"%1\" on Master (Model COLLATE "
                                           "NOCASE)")
                                .arg(freeIndexName(connection)));
            added = true;
        });
        return added;
    } catch (const ModelFileError&) {
        // ModelFileError derives from DatabaseError, so it is caught first; otherwise the list of
        // repeats would be wrapped in the general message below.
        throw;
    } catch (const database::DatabaseError& e) {
        throw ModelFileError(QStringLiteral("cannot add the unique index on Model to %1: %2")
                                 .arg(path, QString::fromStdString(e.what())),
                             0);
    }
}

} // namespace kvl::modeltools
