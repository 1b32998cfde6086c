/*
 * Locks the file by leaving an exclusive transaction open on a connection with a unique name,
 * which the destructor finds again by that name and rolls back.
 */
#include "tests/support/SqliteFile.h"

#include <QSqlQuery>

namespace kvl::test
{

ExclusiveLock::ExclusiveLock(const QString& file) : m_name(QUuid::createUuid().toString())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    if (!db.open())
        qFatal("cannot open %s", qPrintable(file));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN EXCLUSIVE")))
        qFatal("cannot lock %s", qPrintable(file));
}

ExclusiveLock::~ExclusiveLock()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    // The handles above must be gone by now, or Qt warns that the connection is still in use.
    QSqlDatabase::removeDatabase(m_name);
}

} // namespace kvl::test
