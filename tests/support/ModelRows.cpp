#include "tests/support/ModelRows.h"

#include "database/MasterSchema.h"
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
            for (const QVariant& v : row)
                q.addBindValue(v);
            if (!q.exec())
                qFatal("fixture insert failed: %s", qPrintable(q.lastError().text()));
        }
    });
}

QVariantList modelRow(const QString& model, const QString& maxPower)
{
    return {model,
            maxPower,
            QStringLiteral("41.2"),
            QStringLiteral("10.92"),
            QStringLiteral("49.5"),
            QStringLiteral("11.58"),
            QStringLiteral("1500"),
            QStringLiteral("IEC 61215"),
            QStringLiteral("24.5")};
}

QByteArray csvHeader()
{
    return database::masterColumns().join(QLatin1Char(',')).toUtf8() + '\n';
}

QByteArray csvRow(const QByteArray& model)
{
    return model + ",450,41.2,10.92,49.5,11.58,1500,IEC 61215,24.5\n";
}

void dropModelIndex(const QString& path)
{
    withSqliteFile(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("drop index Master_Model")))
            qFatal("fixture cannot drop the index: %s", qPrintable(q.lastError().text()));
    });
}

int countRows(const QString& path)
{
    int count = -1;
    withSqliteFile(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select count(*) from Master")) && q.next())
            count = q.value(0).toInt();
    });
    return count;
}

} // namespace kvl::test
