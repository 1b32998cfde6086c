#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvl::test
{

// A throw-away PostgreSQL cluster of one test program: initdb in a temporary folder (as the
// postgres user when the tests run as root), reached only through a Unix socket in that
// folder, so that parallel test programs never meet. It holds the login role "line" with a
// password, the database "models" owned by it, and a service file with the service "models"
// for that role; PGSERVICEFILE and PGPASSFILE of this process (and of its children) point at
// the cluster's own files. Stopped and removed with the object.
class PgCluster
{
public:
    // durable false trades crash safety for speed, as tests may.
    explicit PgCluster(bool durable = false);
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // Empty when the cluster runs; else what went wrong.
    QString error() const { return m_error; }
    QString service() const { return QStringLiteral("models"); }
    QString linePassword() const { return m_linePassword; }
    QString socketDir() const { return m_socketDir; }
    int port() const { return m_port; }
    QString folder() const { return m_dir.path(); }

    bool stop();
    bool start();

    // Adds a service section with these lines (key=value) to the service file.
    void addService(const QString& name, const QStringList& lines);
    // Runs statements as the cluster's superuser on a database; returns libpq's error text,
    // empty on success.
    QString adminExec(const QStringList& statements,
                      const QString& database = QStringLiteral("models"));
    // The first column of every row of a query run as the superuser.
    QStringList adminQuery(const QString& sql, const QString& database = QStringLiteral("models"));
    // Empties table Master, if there is one.
    void clearModels();
    // A password file with one line for the role "line", mode 600.
    QString writePassFile(const QString& name, const QString& password) const;
    // The service "wrongpw": the role "line" on the database "models", with a password file
    // that holds password in place of the role's own.
    void addWrongPasswordService(const QString& password);

private:
    bool run(const QStringList& command, QString* output = nullptr);
    void writeServiceFile();

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_data;
    QString m_socketDir;
    QString m_serviceFile;
    QString m_passFile;
    QString m_adminPassword;
    QString m_linePassword;
    QString m_services;
    QStringList m_serverOptions;
    int m_port = 5432;
    bool m_asPostgres = false;
    bool m_running = false;
    QString m_error;
};

// A TCP port on the loopback that takes connections and never answers, as a host whose
// server hangs does.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace kvl::test
