/*
 * Keeps one row per label request, in a SQLite file or in a table on the model server. A request
 * is inserted as pending by begin() and filled in by complete() under the id that begin() gave
 * back; add() writes a finished row in one step. These calls and the queries run through use(),
 * which has open() supply a ready database, runs the work and closes a server link afterwards. The
 * SQLite connection stays open between calls. After a failure m_ready is cleared, so the next call
 * goes through the table setup again.
 */
#include "control/Journal.h"

#include "database/Connection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

#include <atomic>

namespace kvl::control
{

namespace
{

const QString table = QStringLiteral("label_journal");

// QtSql connection names are shared by the whole process, so each Journal needs its own. The
// counter is atomic so that two threads cannot draw the same number; the first name is
// kvl.journal.1.
QString nextName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("kvl.journal.%1").arg(++counter);
}

// The columns after id, in the order rows are read.
const QString columns = QStringLiteral("time, line, model, serial, copies, glass_ids, "
                                       "total_weight, queue, job_id, outcome, codes, reason, ms, "
                                       "reprint_of");

// Only the type of id differs between the two databases. open() runs this only when the table is
// missing, so a column added here does not reach a table that already exists.
QString createSql(bool server)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id %2, time TEXT NOT NULL, line TEXT "
                          "NOT NULL, model TEXT, serial TEXT, copies INTEGER, glass_ids TEXT, "
                          "total_weight TEXT, queue TEXT, job_id INTEGER, outcome TEXT NOT NULL, "
                          "codes TEXT, reason TEXT, ms BIGINT, reprint_of BIGINT)")
        .arg(table, server ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                           : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
}

// QtSql reports failure by return value; this turns it into the exception that use() reacts to.
// The text in what leads the message, as in "insert: ...".
void run(QSqlQuery& query, const QString& what)
{
    if (!query.exec())
        throw database::DatabaseError(QStringLiteral("%1: %2").arg(what, query.lastError().text()));
}

// Statements that define the table: the server does not prepare them.
void define(QSqlQuery& query, const QString& sql)
{
    if (!query.exec(sql))
        throw database::DatabaseError(query.lastError().text());
}

void prepare(QSqlQuery& query, const QString& sql)
{
    if (!query.prepare(sql))
        throw database::DatabaseError(query.lastError().text());
}

// Reads by position: id is 0, then the list in columns runs from time at 1 to reprint_of at 14. A
// change to that list must be matched here and in the bind order of insertOn().
JournalRow rowOf(const QSqlQuery& query)
{
    JournalRow row;
    row.id = query.value(0).toLongLong();
    row.time = query.value(1).toString();
    row.line = query.value(2).toString();
    row.model = query.value(3).toString();
    row.serial = query.value(4).toString();
    row.copies = query.value(5).toInt();
    row.glassIds = query.value(6).toString();
    row.totalWeight = query.value(7).toString();
    row.queue = query.value(8).toString();
    row.jobId = query.value(9).toInt();
    row.outcome = query.value(10).toString();
    row.codes = query.value(11).toString();
    row.reason = query.value(12).toString();
    // A null would convert to 0 and look like a request that took no time, so it is turned into
    // -1.
    row.ms = query.value(13).isNull() ? -1 : query.value(13).toLongLong();
    row.reprintOf = query.value(14).toLongLong();
    return row;
}

} // namespace

// At UTC+1 the text 2026-12-25 gives 2026-12-24T23:00:00.000Z, and with endOfDay
// 2026-12-25T23:00:00.000Z. endOfDay has no effect on a text that carries a time.
std::optional<QString> journalBound(const QString& text, bool endOfDay)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // The ISO date parser also accepts the date at the head of a longer text, so the length check
    // keeps a full time from losing its hours.
    if (date.isValid() && text.size() == 10) {
        const QDate day = endOfDay ? date.addDays(1) : date;
        return journalTime(day.startOfDay());
    }
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return journalTime(time);
}

// Fixed width and a single zone make text order equal time order, which the comparisons in rows()
// depend on.
QString journalTime(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString journalFilePath(const QString& folder)
{
    return folder + QStringLiteral("/Korvel_Journal.db");
}

// The folder is made absolute and cleaned because it is the key in the line column: /a/b/ and
// /a/./b must both find the rows of /a/b. Symbolic links are not resolved.
Journal::Journal(const QString& folder, const database::ModelStore& store)
    : m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())), m_store(store),
      m_name(nextName())
{
}

Journal::~Journal()
{
    m_server.reset();
    if (QSqlDatabase::contains(m_name)) {
        // The handle is a temporary that is gone before the next statement; QtSql wants no handle
        // in use when a connection is removed.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
}

// Normalises the folder as the constructor does, so another spelling of the same path still
// matches.
bool Journal::serves(const QString& folder, const database::ModelStore& store) const
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) == m_folder &&
           store.isFile() == m_store.isFile() && store.location() == m_store.location();
}

QSqlDatabase Journal::open()
{
    QSqlDatabase db;
    if (m_store.isFile()) {
        if (!QSqlDatabase::contains(m_name)) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            db.setDatabaseName(journalFilePath(m_folder));
            // A line's other station or a listing may be writing: wait a moment, not the
            // driver's five seconds on the user-interface thread.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(qint64(database::fileBusyWait.count())));
        }
        // Fetched without opening, so that the open below is explicit and its failure can name the
        // file.
        db = QSqlDatabase::database(m_name, false);
        if (!db.isOpen()) {
            // The synchronous setting belongs to a connection, not to the file, so a newly opened
            // one has to go through the setup again.
            m_ready = false;
            if (!db.open())
                throw database::DatabaseError(
                    QStringLiteral("cannot open %1: %2")
                        .arg(journalFilePath(m_folder), db.lastError().text()));
        }
    } else {
        if (!m_server)
            m_server = std::make_unique<database::Connection>();
        // Opened for every use and closed after it: Open takes the kept link up again only
        // while it is sound, and connects afresh after the server restarted or went silent.
        m_server->setConnectionString(database::serverConnectionStringFor(m_store.location()));
        m_server->setMode(database::adModeReadWrite);
        m_server->Open();
        db = m_server->database();
    }
    if (!m_ready) {
        QSqlQuery query(db);
        if (m_store.isFile()) {
            // Every commit reaches the disk before the label goes out.
            define(query, QStringLiteral("PRAGMA journal_mode=WAL"));
            define(query, QStringLiteral("PRAGMA synchronous=FULL"));
        }
        // Asked first: the server tells every client of a table that is there already.
        if (!db.tables().contains(table)) {
            define(query, createSql(!m_store.isFile()));
            // last() and printed() search by serial across all lines.
            define(
                query,
                QStringLiteral("CREATE INDEX IF NOT EXISTS %1_serial ON %1 (serial)").arg(table));
        }
        // Set only after every step has succeeded; an exception above leaves it false and the next
        // use repeats the setup.
        m_ready = true;
    }
    return db;
}

// The result must not depend on the open database, because the link closes on return. Since the
// return type is deduced, this definition has to stand before the methods that call it.
template <typename Work> auto Journal::use(Work&& work)
{
    // Declared before the database handle so that it runs last, after the handle is released. It
    // tests m_server on exit because open() may only just have created it.
    const auto closeLink = qScopeGuard([this] {
        if (m_server)
            m_server->Close();
    });
    try {
        QSqlDatabase db = open();
        return work(db);
    } catch (const std::exception&) {
        // Whatever failed, the next use starts afresh: a server link that may be unsound is
        // given up, and the table is looked for again. A link the answer bound cut off says so.
        const QString stall = m_server ? m_server->stallReason() : QString();
        // Must come before the guard's Close(), which runs as the exception leaves this method.
        if (m_server)
            m_server->dropServerLinkAtClose();
        m_ready = false;
        if (!stall.isEmpty())
            throw database::DatabaseError(stall);
        throw;
    }
}

qint64 Journal::insert(const JournalRow& row, const QString& outcome)
{
    return use([&](QSqlDatabase& db) { return insertOn(db, row, outcome); });
}

// Returns the new row's id. The values are bound in the order of columns, one for each of the 14
// placeholders.
qint64 Journal::insertOn(QSqlDatabase& db, const JournalRow& row, const QString& outcome)
{
    QSqlQuery query(db);
    const bool server = !m_store.isFile();
    prepare(query, QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                  "?, ?, ?)%3")
                       .arg(table, columns, server ? QStringLiteral(" RETURNING id") : QString()));
    query.addBindValue(row.time.isEmpty() ? journalTime(QDateTime::currentDateTimeUtc())
                                          : row.time);
    // The journal's own folder is stored, and row.line is ignored, so rows() finds what this
    // object wrote.
    query.addBindValue(m_folder);
    query.addBindValue(row.model);
    query.addBindValue(row.serial);
    query.addBindValue(row.copies);
    query.addBindValue(row.glassIds);
    query.addBindValue(row.totalWeight);
    query.addBindValue(row.queue);
    query.addBindValue(row.jobId);
    query.addBindValue(outcome);
    query.addBindValue(row.codes);
    query.addBindValue(row.reason);
    // Decided by the outcome argument, not by row.outcome, which begin() does not use.
    query.addBindValue(outcome == QLatin1String("pending") ? QVariant() : QVariant(row.ms));
    query.addBindValue(row.reprintOf);
    run(query, QStringLiteral("insert"));
    if (server) {
        // The returned id is a result row, and the query stands before it until next() is called.
        if (!query.next())
            throw database::DatabaseError(QStringLiteral("the server gave no row id"));
        return query.value(0).toLongLong();
    }
    return query.lastInsertId().toLongLong();
}

qint64 Journal::begin(const JournalRow& row)
{
    return insert(row, QStringLiteral("pending"));
}

qint64 Journal::add(const JournalRow& row)
{
    return insert(row, row.outcome);
}

// Changes only what is known at the end; time, model, serial and the other request values stay as
// begin() wrote them. An id that matches no row changes nothing and raises no error.
void Journal::complete(qint64 id, const JournalRow& row)
{
    use([&](QSqlDatabase& db) {
        QSqlQuery query(db);
        prepare(query,
                QStringLiteral("UPDATE %1 SET queue = ?, job_id = ?, outcome = ?, codes = ?, "
                               "reason = ?, ms = ? WHERE id = ?")
                    .arg(table));
        query.addBindValue(row.queue);
        query.addBindValue(row.jobId);
        query.addBindValue(row.outcome);
        query.addBindValue(row.codes);
        query.addBindValue(row.reason);
        query.addBindValue(row.ms);
        query.addBindValue(id);
        run(query, QStringLiteral("complete"));
    });
}

// Conditions and values are added in pairs, so the placeholders and the bound list stay in step.
// With serial A1 and a since time, the values are the folder, A1 and that time.
QList<JournalRow> Journal::rows(const JournalFilter& filter)
{
    QString sql = QStringLiteral("SELECT id, %1 FROM %2 WHERE line = ?").arg(columns, table);
    QVariantList values{m_folder};
    if (!filter.serial.isEmpty()) {
        sql += QStringLiteral(" AND serial = ?");
        values << filter.serial;
    }
    if (!filter.since.isEmpty()) {
        sql += QStringLiteral(" AND time >= ?");
        values << filter.since;
    }
    if (!filter.until.isEmpty()) {
        // The end is exclusive: with the next midnight from journalBound(), a row at 23:59:59.999
        // is still listed and one at midnight is not.
        sql += QStringLiteral(" AND time < ?");
        values << filter.until;
    }
    // Ids follow the order of insertion even if the clock was set back between two requests.
    sql += QStringLiteral(" ORDER BY id");
    return use([&](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        prepare(query, sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        run(query, QStringLiteral("list"));
        QList<JournalRow> result;
        // All rows are copied out here, before use() closes the link.
        while (query.next())
            result << rowOf(query);
        return result;
    });
}

// Newest means the highest id, and a pending row counts too. nullopt means that the journal has no
// row for serial.
std::optional<JournalRow> Journal::last(const QString& serial)
{
    return use([&](QSqlDatabase& db) -> std::optional<JournalRow> {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        prepare(query,
                QStringLiteral("SELECT id, %1 FROM %2 WHERE serial = ? ORDER BY id DESC LIMIT 1")
                    .arg(columns, table));
        query.addBindValue(serial);
        run(query, QStringLiteral("look-up"));
        if (!query.next())
            return std::nullopt;
        return rowOf(query);
    });
}

bool Journal::printed(const QString& serial)
{
    return use([&](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // The parentheses matter: AND binds tighter than OR, so without them a job of any other
        // serial would match. An NG row with job 42 counts as printed, an NG row with job 0 does
        // not.
        prepare(query, QStringLiteral("SELECT id FROM %1 WHERE serial = ? AND (outcome IN ('OK', "
                                      "'pending') OR job_id > 0) LIMIT 1")
                           .arg(table));
        query.addBindValue(serial);
        run(query, QStringLiteral("look-up"));
        return query.next();
    });
}

} // namespace kvl::control
