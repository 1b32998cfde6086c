#include "database/Connection.h"

#include "database/MasterSchema.h"
#include "database/ModelStore.h"
#include "database/ServerWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <libpq-fe.h>

#include <poll.h>

#include <atomic>

namespace kvl::database
{

namespace
{

const QString providerPrefix = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;");
const QString dataSourceKey = QStringLiteral("Data Source");
const QString serverProvider = QStringLiteral("PostgreSQL");
const QString providerKey = QStringLiteral("Provider");
const QString serviceKey = QStringLiteral("Service");

QString nextConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("kvl.database.%1").arg(++counter);
}

// SQLite reads '?' and '#' as the start of the query and fragment and decodes %HH, so the
// path is percent-encoded; "file://" with an empty authority keeps a path beginning with
// "//" from being read as a host name.
QString sqliteUri(const QString& path, bool readOnly)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray encoded = QUrl::toPercentEncoding(absolute, "/");
    return QStringLiteral("file://") + QString::fromLatin1(encoded) +
           (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
}

// The value of one key of a connection string; "" when the key is absent.
QString valueOf(const QString& connectionString, const QString& key)
{
    const QStringList parts = connectionString.split(QLatin1Char(';'));
    for (const QString& part : parts) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        if (part.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QStringView value = QStringView(part).mid(equals + 1);
        while (!value.isEmpty() && value.front() == QLatin1Char(' '))
            value = value.mid(1);
        return value.toString();
    }
    return QString();
}

PGconn* pgconnOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver names the type by libpq's typedef or by the struct behind it.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

bool namesServer(const QString& connectionString)
{
    return valueOf(connectionString, providerKey)
               .trimmed()
               .compare(serverProvider, Qt::CaseInsensitive) == 0;
}

} // namespace

QString connectionStringFor(const QString& path)
{
    return providerPrefix + dataSourceKey + QStringLiteral(" =") + path;
}

QString dataSourceOf(const QString& connectionString)
{
    return valueOf(connectionString, dataSourceKey);
}

QString serverConnectionStringFor(const QString& service)
{
    return providerKey + QLatin1Char('=') + serverProvider + QLatin1Char(';') + serviceKey +
           QLatin1Char('=') + service;
}

QString serviceOf(const QString& connectionString)
{
    return namesServer(connectionString) ? valueOf(connectionString, serviceKey) : QString();
}

Connection::Connection() : m_name(nextConnectionName()) {}

Connection::~Connection()
{
    Close();
    dropServerLink();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

int Connection::State() const
{
    return m_open ? adStateOpen : adStateClosed;
}

void Connection::Close()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_watch) {
        // Kept for the next Open while sound; see serverLinkReusable.
        if (m_dropLink || m_watch->ended())
            dropServerLink();
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    db.close();
}

QString Connection::stallReason() const
{
    return m_watch ? m_watch->stallReason() : QString();
}

void Connection::dropServerLinkAtClose()
{
    m_dropLink = true;
}

bool Connection::serverLinkReusable() const
{
    if (!m_watch || m_dropLink || m_watch->ended())
        return false;
    PGconn* conn = pgconnOf(database());
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE)
        return false;
    // An idle connection has nothing to read. Anything there (the server's notice that it
    // shuts down, the end of the connection, an error of the socket after unanswered
    // keepalives) means it is no longer one to send a statement on.
    pollfd socket{PQsocket(conn), POLLIN | POLLRDHUP, 0};
    return ::poll(&socket, 1, 0) == 0;
}

void Connection::dropServerLink()
{
    if (!m_watch && m_linkOptions.isEmpty())
        return;
    // The watch goes first: it takes the trace off the connection before libpq finishes it.
    m_watch.reset();
    QSqlDatabase db = database();
    db.close();
    m_linkOptions.clear();
    m_dropLink = false;
}

void Connection::setConnectionString(const QString& text)
{
    if (m_open)
        throw DatabaseError(QStringLiteral("The connection string cannot be changed while the "
                                           "connection is open."));
    m_connectionString = text;
}

QString Connection::ConnectionString() const
{
    return m_connectionString;
}

void Connection::setMode(int mode)
{
    if (m_open)
        throw DatabaseError(
            QStringLiteral("The mode cannot be changed while the connection is open."));
    m_mode = mode;
}

int Connection::Mode() const
{
    return m_mode;
}

void Connection::setBusyWait(std::chrono::milliseconds wait)
{
    if (m_open)
        throw DatabaseError(
            QStringLiteral("The busy wait cannot be changed while the connection is open."));
    m_busyWait = wait;
}

std::chrono::milliseconds Connection::busyWait() const
{
    return m_busyWait;
}

void Connection::Open(const QString& connectionString, const QString& user, const QString& password,
                      int options)
{
    // The file carries no accounts; user, password and options are accepted as hosts pass them.
    Q_UNUSED(user);
    Q_UNUSED(password);
    Q_UNUSED(options);
    if (m_open)
        throw DatabaseError(QStringLiteral("The connection is already open."));
    if (!connectionString.isEmpty())
        m_connectionString = connectionString;

    if (namesServer(m_connectionString)) {
        openServer(serviceOf(m_connectionString));
    } else {
        dropServerLink();
        openFile(dataSourceOf(m_connectionString));
    }
    m_open = true;
}

QSqlDatabase Connection::driverDatabase(const QString& driver)
{
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.driverName() == driver)
            return db;
        // The same connection object now goes to the other engine.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
    if (!db.isValid())
        throw DatabaseError(QStringLiteral("The %1 database driver is not available.").arg(driver));
    return db;
}

void Connection::openFile(const QString& path)
{
    if (path.isEmpty())
        throw DatabaseError(QStringLiteral("The connection string names no database file."));
    if (!QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("Database file not found: %1").arg(path));

    const bool readOnly = m_mode == adModeRead;
    QString failure;
    {
        QSqlDatabase db = driverDatabase(QStringLiteral("QSQLITE"));
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1%2")
                .arg(qint64(m_busyWait.count()))
                .arg(readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        db.setDatabaseName(sqliteUri(path, readOnly));
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            // The engine reads the file only at the first statement: reading the schema here
            // makes a damaged or locked file fail at Open, as a host expects.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("select count(*) from sqlite_master")))
                failure = probe.lastError().text();
            probe.finish();
        }
        if (!failure.isEmpty())
            db.close();
    }
    if (!failure.isEmpty())
        throw DatabaseError(QStringLiteral("Cannot open database file %1: %2").arg(path, failure));
}

void Connection::openServer(const QString& service)
{
    // The name goes into libpq's connection options, where blanks or quotes could add options
    // of their own.
    if (!isPlainServiceName(service))
        throw DatabaseError(QStringLiteral("The connection string names no usable service."));
    const bool readOnly = m_mode == adModeRead;
    // Options given here take precedence over the service file's, so the bounds hold whatever
    // the service says. No user name or password is passed: libpq takes them from the service
    // and its password file.
    const QString options =
        QStringLiteral("service=%1;connect_timeout=%2;%3;options='-c statement_timeout=%4%5'")
            .arg(service)
            .arg(connectTimeoutSeconds)
            .arg(keepaliveOptions())
            .arg(statementTimeoutMs)
            .arg(readOnly ? QStringLiteral(" -c default_transaction_read_only=on") : QString());
    if (options == m_linkOptions && serverLinkReusable())
        return;
    dropServerLink();

    QString failure;
    {
        QSqlDatabase db = driverDatabase(QStringLiteral("QPSQL"));
        db.setConnectOptions(options);
        if (!db.open()) {
            failure = db.lastError().text();
        } else if (PGconn* conn = pgconnOf(db)) {
            m_watch = std::make_unique<ServerWatch>(conn);
            m_linkOptions = options;
        } else {
            failure = QStringLiteral("the database driver gives no connection handle");
        }
        if (!failure.isEmpty())
            db.close();
    }
    if (!failure.isEmpty())
        throw DatabaseError(QStringLiteral("Cannot reach the model server of service %1: %2")
                                .arg(service, failure));
}

void throwStatementFailed(Connection& connection, const QString& what, const QSqlError& error)
{
    connection.dropServerLinkAtClose();
    if (const QString stall = connection.stallReason(); !stall.isEmpty())
        throw DatabaseError(stall);
    const QString text = QStringLiteral("%1: %2").arg(what, error.text());
    if (isDuplicateKey(error))
        throw DuplicateKeyError(text);
    throw DatabaseError(text);
}

bool isDuplicateKey(const QSqlError& error)
{
    // SQLite's extended codes for a unique index and a primary key, and the server's SQLSTATE.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("2067") || code == QLatin1String("1555") ||
           code == QLatin1String("23505");
}

Dialect Connection::dialect() const
{
    return namesServer(m_connectionString) ? Dialect::Server : Dialect::File;
}

void Connection::execute(const QString& sql)
{
    if (!m_open)
        throw DatabaseError(QStringLiteral("The connection is not open."));
    QSqlQuery query(database());
    if (!query.exec(sql))
        throwStatementFailed(*this, QStringLiteral("Statement failed"), query.lastError());
}

void Connection::BeginTrans()
{
    execute(dialect() == Dialect::File ? QStringLiteral("begin immediate")
                                       : QStringLiteral("begin"));
}

void Connection::CommitTrans()
{
    execute(QStringLiteral("commit"));
}

void Connection::RollbackTrans()
{
    execute(QStringLiteral("rollback"));
}

QSqlDatabase Connection::database() const
{
    if (!QSqlDatabase::contains(m_name))
        return QSqlDatabase();
    return QSqlDatabase::database(m_name, false);
}

} // namespace kvl::database
