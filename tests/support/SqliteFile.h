#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QUuid>
#include <QtGlobal>

namespace kvl::test
{

// Runs work(QSqlDatabase&) on a connection of its own to the SQLite file at path, bypassing
// the classes under test; the connection is closed and removed afterwards. A file that cannot
// be opened ends the test program.
template <typename Work> void withSqliteFile(const QString& path, Work&& work)
{
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Holds an exclusive transaction on a database file, as another writer would, until it is
// destroyed: a statement of the classes under test fails after its busy wait. A file that
// cannot be opened or locked ends the test program.
class ExclusiveLock
{
public:
    explicit ExclusiveLock(const QString& file);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    QString m_name;
};

} // namespace kvl::test
