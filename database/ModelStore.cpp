/*
 * Turns the choice of where models are kept into a connection string and a busy wait. The
 * factories are the way in, as the constructor is private: forFolder judges the driver text and
 * hands over to file or service. The methods at and withBusyWait leave their own store unchanged
 * and return another.
 */
#include "database/ModelStore.h"

#include "database/Connection.h"

#include "common/FolderFiles.h"

namespace kvl::database
{

ModelStore::ModelStore(Dialect dialect, const QString& location)
    : m_dialect(dialect), m_location(location), m_busyWait(fileBusyWait)
{
}

ModelStore ModelStore::file(const QString& path)
{
    return ModelStore(Dialect::File, path);
}

ModelStore ModelStore::at(const QString& path) const
{
    // A store made by file starts with fileBusyWait, so this store's wait has to be carried over.
    return isFile() ? file(path).withBusyWait(m_busyWait) : *this;
}

ModelStore ModelStore::withBusyWait(std::chrono::milliseconds wait) const
{
    ModelStore store = *this;
    store.m_busyWait = wait;
    return store;
}

ModelStore ModelStore::service(const QString& name)
{
    // Checked before a store exists, since connectionString later passes the name on unchecked:
    // "plant-2" passes, "a;b" and "" throw.
    if (!isPlainServiceName(name))
        throw DatabaseError(
            QStringLiteral("\"%1\" is not a service name (letters, digits, _, - and .)").arg(name));
    return ModelStore(Dialect::Server, name);
}

ModelStore ModelStore::forFolder(const QString& folder, const QString& driver,
                                 const QString& service)
{
    // With this driver the service name is ignored, even a malformed one.
    if (driver.isEmpty() || driver.compare(QLatin1String("File"), Qt::CaseInsensitive) == 0)
        return file(modelDatabasePath(folder));
    if (driver.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        return ModelStore::service(service);
    throw DatabaseError(
        QStringLiteral("[Database] Driver=%1 is neither File nor PostgreSQL").arg(driver));
}

ModelStore ModelStore::forFolder(const QString& folder,
                                 const std::function<QString(const QString& key)>& databaseKey)
{
    // Both keys are read, in no fixed order, even when the driver turns out to be File.
    return forFolder(folder, databaseKey(QStringLiteral("Driver")),
                     databaseKey(QStringLiteral("Service")));
}

QString ModelStore::connectionString() const
{
    if (isFile())
        return connectionStringFor(m_location);
    return serverConnectionStringFor(m_location);
}

QString ModelStore::describe() const
{
    return isFile() ? m_location : QStringLiteral("service ") + m_location;
}

bool isPlainServiceName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // The ranges admit ASCII only; QChar::isLetter would also accept "é".
    for (const QChar c : name) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!plain)
            return false;
    }
    return true;
}

} // namespace kvl::database
