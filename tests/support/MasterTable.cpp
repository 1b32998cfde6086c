/*
 * Prepares and inspects the Master table with plain SQL, each function opening the file through
 * withSqliteFile for its own work. A failing write or schema change ends the test program through
 * qFatal, so a test does not go on with a half-made fixture.
 */
#include "tests/support/MasterTable.h"

#include "tests/support/SqliteFile.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace kvl::test
{

void insertRows(const QString& path, const QList<QVariantList>& rows)
{
    withSqliteFile(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        for (const QVariantList& row : rows) {
            q.prepare(QStringLiteral("insert into Master values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            // Values bind by position, so a row must follow the table's column order.
            for (const QVariant& v : row)
                q.addBindValue(v);
            if (!q.exec())
                qFatal("fixture insert failed: %s", qPrintable(q.lastError().text()));
        }
    });
}

void dropModelIndex(const QString& path)
{
    withSqliteFile(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // The index must exist: dropping a missing one is an error and ends the program.
        if (!q.exec(QStringLiteral("drop index Master_Model")))
            qFatal("fixture cannot drop the index: %s", qPrintable(q.lastError().text()));
    });
}

void createPlainMasterTable(const QString& path)
{
    withSqliteFile(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // Fails if the file already has a Master table. With SQLite's default binary comparison,
        // "KM-1" and "km-1" count as two models for the index.
        if (!q.exec(QStringLiteral("create table Master (Model TEXT, MaxPower TEXT, VoltageAtPmax "
                                   "TEXT, CurrentAtPmax TEXT, OpenCircuitVoltage TEXT, "
                                   "OpenCircuitCurrent TEXT, MaxSystemVoltage TEXT, TxtLine "
                                   "TEXT, Weight TEXT)")) ||
            !q.exec(QStringLiteral("create unique index Master_Model on Master (Model)")))
            qFatal("fixture cannot make the table: %s", qPrintable(q.lastError().text()));
    });
}

int countRows(const QString& path)
{
    // Stays -1 when the query fails, which tells an unreadable table from an empty one.
    int count = -1;
    withSqliteFile(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select count(*) from Master")) && q.next())
            count = q.value(0).toInt();
    });
    return count;
}

} // namespace kvl::test
