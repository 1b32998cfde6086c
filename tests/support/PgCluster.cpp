/*
 * Sets up a private PostgreSQL server in a temporary folder and points this process's libpq at it.
 * The constructor works in a fixed order: find the programs, run initdb, write the service and
 * password files, set the environment, start the server, then create the role and database. A
 * failure at one of the checked steps is kept in m_error. Server commands go through run, SQL goes
 * through asAdmin, and SilentListener separately offers a port that accepts connections but never
 * answers.
 */
#include "tests/support/PgCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvl::test
{

namespace
{

// Two 64-bit numbers in hexadecimal, at most 32 digits. With just 0-9 and a-f the result needs no
// escaping in SQL quotes or in the colon-separated password file.
QString randomSecret()
{
    return QString::number(QRandomGenerator::system()->generate64(), 16) +
           QString::number(QRandomGenerator::system()->generate64(), 16);
}

// The newest installed server's programs.
QString serverBinDir()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since as text "10" would come before "9".
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    // Goes from the highest version down and skips folders without initdb, such as those holding
    // just client programs.
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return QString();
}

bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    // Closing flushes the buffered bytes to the file before its permissions are narrowed.
    f.close();
    return f.setPermissions(permissions);
}

// Runs work(QSqlDatabase&) on a connection of its own as the cluster's superuser (the
// service "admin") to a database. Returns libpq's error text when the connection fails, else
// what work returns: an error text, empty on success.
template <typename Work> QString asAdmin(const QString& database, const Work& work)
{
    QString failure;
    // A fresh name for each call keeps connections apart, even when one is opened while another is
    // in use.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // The service supplies host, port and user, while the explicit dbname takes precedence
        // over the one in the service.
        db.setConnectOptions(QStringLiteral("service=admin;dbname=") + database);
        failure = db.open() ? work(db) : db.lastError().text();
        db.close();
    }
    // Must come after the block above: Qt warns that a connection is still in use while a
    // QSqlDatabase handle to it exists.
    QSqlDatabase::removeDatabase(name);
    return failure;
}

} // namespace

PgCluster::PgCluster(bool durable) : m_adminPassword(randomSecret()), m_linePassword(randomSecret())
{
    m_bin = serverBinDir();
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL server under /usr/lib/postgresql (run "
                                 "scripts/install-deps.sh)");
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString cluster = m_dir.filePath(QStringLiteral("pg"));
    QDir().mkpath(cluster);
    m_data = cluster + QStringLiteral("/data");
    m_socketDir = cluster;
    const QString pwFile = cluster + QStringLiteral("/pw");
    writeFile(pwFile, m_adminPassword.toUtf8() + '\n', QFile::ReadOwner | QFile::WriteOwner);

    // The server refuses to run as root; its files then belong to postgres.
    m_asPostgres = ::geteuid() == 0;
    if (m_asPostgres) {
        const passwd* pg = ::getpwnam("postgres");
        if (!pg) {
            m_error = QStringLiteral("no postgres user (run scripts/install-deps.sh)");
            return;
        }
        // Others may pass through the folder but not list it; postgres needs that to reach the
        // cluster folder inside.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ExeGroup | QFile::ExeOther);
        // initdb, run as postgres, has to create the data folder here and read the password file.
        if (::chown(QFile::encodeName(cluster).constData(), pg->pw_uid, pg->pw_gid) != 0 ||
            ::chown(QFile::encodeName(pwFile).constData(), pg->pw_uid, pg->pw_gid) != 0) {
            m_error = QStringLiteral("cannot hand the cluster folder to postgres");
            return;
        }
    }
    QString output;
    if (!run({m_bin + QStringLiteral("/initdb"), QStringLiteral("-D"), m_data, QStringLiteral("-U"),
              QStringLiteral("kvladmin"), QStringLiteral("--pwfile=") + pwFile,
              QStringLiteral("-A"), QStringLiteral("scram-sha-256"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("--no-sync")},
             &output)) {
        m_error = QStringLiteral("initdb failed: ") + output;
        return;
    }
    // An empty listen_addresses turns TCP off, so the server is reached through the Unix socket in
    // m_socketDir. The port then just forms part of the socket's file name.
    m_serverOptions = {QStringLiteral("-c listen_addresses=''"),
                       QStringLiteral("-k ") + m_socketDir, QStringLiteral("-p %1").arg(m_port)};
    // Commits no longer wait for the disk, which is faster but gives up the data if the machine
    // crashes.
    if (!durable)
        m_serverOptions << QStringLiteral("-c fsync=off -c synchronous_commit=off "
                                          "-c full_page_writes=off");

    m_serviceFile = m_dir.filePath(QStringLiteral("pg_service.conf"));
    m_passFile = m_dir.filePath(QStringLiteral("pgpass"));
    // The fields are host, port, database, user and password, so here the user name alone picks
    // the line. libpq ignores a password file that group or others can access, hence the
    // owner-only permissions.
    writeFile(m_passFile,
              QStringLiteral("*:*:*:line:%1\n*:*:*:kvladmin:%2\n")
                  .arg(m_linePassword, m_adminPassword)
                  .toUtf8(),
              QFile::ReadOwner | QFile::WriteOwner);
    m_services = QStringLiteral("[models]\nhost=%1\nport=%2\ndbname=models\nuser=line\n"
                                "sslmode=disable\n"
                                "[admin]\nhost=%1\nport=%2\ndbname=postgres\nuser=kvladmin\n"
                                "sslmode=disable\n")
                     .arg(m_socketDir)
                     .arg(m_port);
    writeServiceFile();
    // Only the cluster's own files decide where libpq goes.
    for (const char* name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGUSER", "PGDATABASE", "PGPASSWORD",
                             "PGSERVICE", "PGSSLMODE", "PGOPTIONS"})
        qunsetenv(name);
    // The environment belongs to the whole process and is inherited by its children, so with two
    // clusters the one made last receives new connections. It must be set before the first asAdmin
    // call, which looks up its service there.
    qputenv("PGSERVICEFILE", QFile::encodeName(m_serviceFile));
    qputenv("PGPASSFILE", QFile::encodeName(m_passFile));

    if (!start())
        return;
    // The role comes first because the database names it as owner. The statements run in the
    // postgres database, as models does not exist yet.
    const QString made =
        adminExec({QStringLiteral("create role line login password '%1'").arg(m_linePassword),
                   QStringLiteral("create database models owner line")},
                  QStringLiteral("postgres"));
    if (!made.isEmpty())
        m_error = QStringLiteral("cannot make the line's role and database: ") + made;
}

PgCluster::~PgCluster()
{
    // An immediate stop skips the closing checkpoint, which is fine for data that is not used
    // again.
    if (m_running)
        run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

// Runs a command to its end, as the postgres user when the tests run as root. True means a normal
// exit with code 0 within two minutes; output is filled on failure too, so that callers can report
// it.
bool PgCluster::run(const QStringList& command, QString* output)
{
    QStringList args = command;
    QString program = args.takeFirst();
    if (m_asPostgres) {
        // The "--" keeps runuser from reading the command's own options, such as -D, as its own.
        args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                           program} +
               args;
        // Root's PATH may lack the system folders (a bare environment); runuser lives there.
        program = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(
                QStringLiteral("runuser"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The postgres user may have no access to the test's current folder, but it can enter this
    // one.
    p.setWorkingDirectory(m_dir.path());
    p.start(program, args);
    const bool ended = p.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PgCluster::start()
{
    QString output;
    // With -w, pg_ctl returns once the server is ready or 60 s have passed, well inside run's 120
    // s limit. The log file keeps the server's output apart from pg_ctl's.
    m_running =
        run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-l"),
             m_dir.filePath(QStringLiteral("pg/server.log")), QStringLiteral("-o"),
             m_serverOptions.join(QLatin1Char(' ')), QStringLiteral("-w"), QStringLiteral("-t"),
             QStringLiteral("60"), QStringLiteral("start")},
            &output);
    if (!m_running)
        m_error = QStringLiteral("the server did not start: ") + output;
    return m_running;
}

bool PgCluster::stop()
{
    if (!m_running)
        return true;
    // A fast stop disconnects clients and shuts down in order, so start can bring the same data up
    // again.
    const bool stopped =
        run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    // After a failed stop the server still counts as running, so the destructor tries again.
    m_running = !stopped;
    return stopped;
}

void PgCluster::addService(const QString& name, const QStringList& lines)
{
    // m_services keeps the earlier sections, because the file is rewritten whole. New connections
    // see the added service without a server restart.
    m_services += QStringLiteral("[%1]\n%2\n").arg(name, lines.join(QLatin1Char('\n')));
    writeServiceFile();
}

void PgCluster::writeServiceFile()
{
    writeFile(m_serviceFile, m_services.toUtf8(), QFile::ReadOwner | QFile::WriteOwner);
}

QString PgCluster::writePassFile(const QString& name, const QString& password) const
{
    const QString path = m_dir.filePath(name);
    writeFile(path, QStringLiteral("*:*:*:line:%1\n").arg(password).toUtf8(),
              QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void PgCluster::addWrongPasswordService(const QString& password)
{
    const QString passFile = writePassFile(QStringLiteral("wrong.pgpass"), password);
    // The passfile named in the service takes precedence over PGPASSFILE, so this service uses the
    // given password while the others keep the right one.
    addService(QStringLiteral("wrongpw"),
               {QStringLiteral("host=") + m_socketDir, QStringLiteral("port=%1").arg(m_port),
                QStringLiteral("dbname=models"), QStringLiteral("user=line"),
                QStringLiteral("passfile=") + passFile});
}

// Stops at the first failing statement and returns its error. No transaction is opened, so
// statements before it stay in effect, and "create database", which PostgreSQL refuses inside a
// transaction, can run.
QString PgCluster::adminExec(const QStringList& statements, const QString& database)
{
    return asAdmin(database, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        for (const QString& statement : statements) {
            if (!q.exec(statement))
                return q.lastError().text();
        }
        return QString();
    });
}

// Returns the first column of each row as text. A failure shows up as a row starting with "error:
// ", so a comparison with expected rows fails and displays the reason.
QStringList PgCluster::adminQuery(const QString& sql, const QString& database)
{
    QStringList rows;
    const QString failure = asAdmin(database, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            return q.lastError().text();
        while (q.next())
            rows << q.value(0).toString();
        return QString();
    });
    if (!failure.isEmpty())
        rows << QStringLiteral("error: ") + failure;
    return rows;
}

void PgCluster::clearModels()
{
    // to_regclass gives null for a missing table instead of an error, so this also works before
    // the table has been created.
    adminExec({QStringLiteral("do $$ begin if to_regclass('master') is not null then "
                              "truncate master; end if; end $$")});
}

SilentListener::SilentListener()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(m_fd, 16) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    m_port = ntohs(address.sin_port);
}

SilentListener::~SilentListener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace kvl::test
