#pragma once

#include "common/Export.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace kvl::database
{

enum class Dialect : int; // MasterSchema.h
class ServerWatch;        // ServerWatch.h

class KVLLABEL_EXPORT DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

enum ObjectState : int { adStateClosed = 0, adStateOpen = 1 };
enum ConnectMode : int { adModeRead = 1, adModeWrite = 2, adModeReadWrite = 3 };

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source =" + path: the form existing hosts pass.
QString connectionStringFor(const QString& path);
// The file path named by the Data Source key of a connection string; "" when there is none.
QString dataSourceOf(const QString& connectionString);
// "Provider=PostgreSQL;Service=" + name: the model server of a libpq service.
QString serverConnectionStringFor(const QString& service);
// The service named by a server connection string; "" for any other connection string.
QString serviceOf(const QString& connectionString);

// A server that does not answer costs at most this long per connect attempt to one address,
// and a statement at most statementTimeoutMs, so a label never waits on a downed server for
// long.
constexpr int connectTimeoutSeconds = 2;
constexpr int statementTimeoutMs = 2000;

// How long a statement on the file waits for another writer's lock before it fails. A writer
// of the maintenance window or another station holds its lock for milliseconds; one second
// covers that while keeping the host's user-interface thread from freezing for the driver's
// default of five seconds when a file stays locked.
constexpr std::chrono::milliseconds fileBusyWait{1000};

// A statement refused because its Model is already in table Master.
class KVLLABEL_EXPORT DuplicateKeyError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};
// Whether a failed statement was refused by a unique index, on either engine.
bool isDuplicateKey(const QSqlError& error);

class Connection;
// After a statement on connection failed: a server connection may be left in a state of its
// own, so it is given up at the next Close, and the next Open connects afresh. Throws the
// answer bound's reason when the bound ended the connection, else "WHAT: the driver's text"
// (DuplicateKeyError for a model the unique index refused).
[[noreturn]] void throwStatementFailed(Connection& connection, const QString& what,
                                       const QSqlError& error);

// A connection to the model database file, or to the model server of a libpq service.
// Opening never creates a missing file; a file that is not a database, or that stays locked
// beyond the busy wait (fileBusyWait unless set otherwise), fails to open. The server's
// password comes only from libpq's own places (the password file or the service), never from
// the connection string. Failures throw DatabaseError.
//
// On the server, Close keeps the network connection behind the object, and the next Open of
// the same service takes it up again when it is still sound (no transaction left open, no
// failure, nothing from the server while it was idle); otherwise Open connects afresh. A
// label thus costs a look-up, not a password exchange. Every server connection carries TCP
// keepalives and the answer bound of ServerWatch.h: one that stops answering ends within
// serverAnswerBound, and its statement fails with stallReason().
class KVLLABEL_EXPORT Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int State() const;
    void Close();
    void setConnectionString(const QString& text);
    QString ConnectionString() const;
    void setMode(int mode);
    int Mode() const;
    // The wait for a locked file, for the next Open; the server has its own bounds.
    void setBusyWait(std::chrono::milliseconds wait);
    std::chrono::milliseconds busyWait() const;
    // An empty connectionString uses the one set before.
    void Open(const QString& connectionString = QString(), const QString& user = QString(),
              const QString& password = QString(), int options = -1);

    // Which engine the open connection (or the one last set) talks to.
    Dialect dialect() const;

    // A transaction on the open connection. On the file, BeginTrans takes the write lock at
    // once, so that no other writer comes between a duplicate test and its insert.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // Why the server connection was ended: "the model server did not answer within 5 s
    // (HOST:PORT)" after the answer bound cut a statement off, else "".
    QString stallReason() const;
    // The server connection behind the object is given up at the next Close, after a
    // statement failed in a way that may leave it unsound.
    void dropServerLinkAtClose();

    // The underlying QtSql connection; valid while open. Do not keep the copy beyond the
    // statement at hand: the destructor removes the connection from QtSql.
    QSqlDatabase database() const;

private:
    Q_DECL_HIDDEN void openFile(const QString& path);
    Q_DECL_HIDDEN void openServer(const QString& service);
    Q_DECL_HIDDEN bool serverLinkReusable() const;
    Q_DECL_HIDDEN void dropServerLink();
    Q_DECL_HIDDEN QSqlDatabase driverDatabase(const QString& driver);
    Q_DECL_HIDDEN void execute(const QString& sql);

    QString m_name;
    QString m_connectionString;
    int m_mode = 0;
    std::chrono::milliseconds m_busyWait = fileBusyWait;
    bool m_open = false;
    // The server connection kept between Close and Open: its options and its watch.
    QString m_linkOptions;
    std::unique_ptr<ServerWatch> m_watch;
    bool m_dropLink = false;
};

} // namespace kvl::database
