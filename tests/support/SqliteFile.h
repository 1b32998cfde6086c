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

} // namespace kvl::test
