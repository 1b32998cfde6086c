#pragma once

#include "database/ModelStore.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

namespace kvl::database
{
class Connection;
}

namespace kvl::control
{

// One label request as the journal keeps it. A row is written as pending before the label
// goes to the print system and completed after, so a request cut off between the two stays
// in the journal as pending.
struct JournalRow {
    qint64 id = 0;
    QString time; // UTC, ISO 8601 with milliseconds: "2026-12-25T16:57:05.123Z"
    QString line; // the line's folder
    QString model;
    QString serial;
    int copies = 0;
    QString glassIds;
    QString totalWeight;
    QString queue;
    int jobId = 0;   // 0: no job reached the print system
    QString outcome; // "pending", "OK" or "NG"
    QString codes;   // the codes raised, apart by blanks
    QString reason;
    qint64 ms = -1;       // -1 while pending
    qint64 reprintOf = 0; // the row printed again; 0 for a first print
};

// Which rows a listing shows; empty texts do not filter. since and until are ISO times in UTC
// as the rows hold them (journalBound turns a date or a local time into one).
struct JournalFilter {
    QString serial;
    QString since; // rows at or after
    QString until; // rows before
};

// A date (YYYY-MM-DD, local midnight) or an ISO 8601 time as the journal's UTC text; with
// endOfDay a bare date names the midnight after it, so that --until DATE takes in that day.
// nullopt for any other text.
std::optional<QString> journalBound(const QString& text, bool endOfDay);

// A time as the rows hold it: UTC, ISO 8601 with milliseconds.
QString journalTime(const QDateTime& time);

// The journal file of a line that keeps its models in a file: beside Korvel_DB.mdb.
QString journalFilePath(const QString& folder);

// The journal of one line: a SQLite file in its folder (WAL, every commit synced), or the
// table label_journal on the line's model server, where all lines of the server write (the
// line column tells them apart). The file and the table are made when missing. Every failure
// throws database::DatabaseError.
class Journal
{
public:
    Journal(const QString& folder, const database::ModelStore& store);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Whether this object writes the journal of that line and store.
    bool serves(const QString& folder, const database::ModelStore& store) const;

    // Writes row as pending (its time now); returns its id.
    qint64 begin(const JournalRow& row);
    // Fills in the end of the pending row id.
    void complete(qint64 id, const JournalRow& row);
    // Writes a whole row at once (a request that never came near the print system).
    qint64 add(const JournalRow& row);

    // This line's rows that pass filter, oldest first.
    QList<JournalRow> rows(const JournalFilter& filter);
    // The newest row for serial, on any line of the journal.
    std::optional<JournalRow> last(const QString& serial);
    // Whether a label for serial may have come out on any line: a request answered OK, one
    // whose job reached the print system, or one cut off while pending.
    bool printed(const QString& serial);

private:
    QSqlDatabase open();
    // Runs work(QSqlDatabase&) on the journal, opened for it.
    template <typename Work> auto use(Work&& work);
    qint64 insert(const JournalRow& row, const QString& outcome);
    qint64 insertOn(QSqlDatabase& db, const JournalRow& row, const QString& outcome);

    QString m_folder;
    database::ModelStore m_store;
    QString m_name;                                 // the file's QtSql connection
    std::unique_ptr<database::Connection> m_server; // the server's, kept between requests
    bool m_ready = false;                           // the table is known to be there
};

// A control's journal and where its running request stands in it.
struct RequestJournal {
    std::unique_ptr<Journal> journal;
    bool on = false;      // the running request's line keeps a journal
    qint64 row = 0;       // its pending row; 0 before the label job
    qint64 reprintOf = 0; // the row the next request prints again
};

} // namespace kvl::control
