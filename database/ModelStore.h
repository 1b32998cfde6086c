#pragma once

#include "database/MasterSchema.h"

#include <QString>

#include <chrono>
#include <functional>

namespace kvl::database
{

// Where a line keeps its models: the file Korvel_DB.mdb of its folder, or a database server
// reached through a libpq service (host, port, database, user and sslmode in pg_service.conf;
// the password only in libpq's own password file).
class ModelStore
{
public:
    static ModelStore file(const QString& path);
    static ModelStore service(const QString& name);
    // The store that section [Database] of a line folder's info.ini names: Driver empty or
    // "File" is the folder's file, "PostgreSQL" the server of Service. Throws DatabaseError
    // for any other driver or a service name that is empty or not a plain name.
    static ModelStore forFolder(const QString& folder, const QString& driver,
                                const QString& service);
    // The same with Driver and Service as databaseKey reads them from section [Database].
    static ModelStore forFolder(const QString& folder,
                                const std::function<QString(const QString& key)>& databaseKey);

    Dialect dialect() const { return m_dialect; }
    bool isFile() const { return m_dialect == Dialect::File; }
    // The file's path, or the service's name.
    QString location() const { return m_location; }
    // What Connection::Open takes for this store.
    QString connectionString() const;
    // "FILE" or "service NAME", for messages.
    QString describe() const;
    // Where a statement for the file at path goes on this line: that file when the line keeps
    // its models in a file, this server whatever path says. The busy wait stays.
    ModelStore at(const QString& path) const;

    // How long a statement waits for another writer's lock on the file: fileBusyWait unless
    // the caller gives another.
    std::chrono::milliseconds busyWait() const { return m_busyWait; }
    ModelStore withBusyWait(std::chrono::milliseconds wait) const;

private:
    ModelStore(Dialect dialect, const QString& location);
    Dialect m_dialect;
    QString m_location;
    std::chrono::milliseconds m_busyWait;
};

// A service name as libpq's service file names its sections: letters, digits, "_", "-" and
// ".". Anything else could add connection options of its own.
bool isPlainServiceName(const QString& name);

} // namespace kvl::database
