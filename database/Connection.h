#pragma once

#include <QSqlDatabase>
#include <QString>

#include <stdexcept>

namespace kvl::database
{

class DatabaseError : public std::runtime_error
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

// A connection to the model database file. Opening never creates a missing file; a file that
// is not a database, or that stays locked beyond a short busy wait, fails to open.
// Failures throw DatabaseError.
class Connection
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
    // An empty connectionString uses the one set before.
    void Open(const QString& connectionString = QString(), const QString& user = QString(),
              const QString& password = QString(), int options = -1);

    // The underlying QtSql connection; valid while open. Do not keep the copy beyond the
    // statement at hand: the destructor removes the connection from QtSql.
    QSqlDatabase database() const;

private:
    QString m_name;
    QString m_connectionString;
    int m_mode = 0;
    bool m_open = false;
};

} // namespace kvl::database
