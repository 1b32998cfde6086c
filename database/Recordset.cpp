/*
 * Runs a statement and keeps its whole result in memory, so rows can be read in any order without
 * going back to the database. Open fills local lists and hands them to the members last; the
 * reading methods then work on those members alone, with m_current as the cursor. An open
 * recordset needs Close before the next Open. The free functions at the end follow that order:
 * close both objects, open the connection for a store, then run the query.
 */
#include "database/Recordset.h"

#include "database/MasterSchema.h"
#include "database/ModelStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kvl::database
{

namespace
{

DatabaseError noCurrentRecord()
{
    return DatabaseError(
        QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
}

} // namespace

int Recordset::State() const
{
    return m_open ? adStateOpen : adStateClosed;
}

// Needs no open recordset: on a closed one it just sets the same empty state again.
void Recordset::Close()
{
    m_open = false;
    m_fields.clear();
    m_rows.clear();
    m_current = 0;
}

void Recordset::Open(const QString& sql, Connection& connection, int cursorType, int lockType,
                     int options, const QVariantList& values)
{
    // Every recordset is static and kept in memory, whatever cursor or lock the caller names.
    Q_UNUSED(cursorType);
    Q_UNUSED(lockType);
    Q_UNUSED(options);
    if (m_open)
        throw DatabaseError(QStringLiteral("The recordset is already open."));
    if (connection.State() != adStateOpen)
        throw DatabaseError(QStringLiteral("The connection is not open."));

    // Results gather in locals, so a throw further down leaves the recordset closed and its
    // members untouched.
    QStringList fields;
    std::vector<QVariantList> rows;
    bool returnsRows = false;
    {
        QSqlQuery query(connection.database());
        // Rows are copied out once, front to back, so the driver need not cache them for moving
        // back. It has to be set before the statement runs.
        query.setForwardOnly(true);
        // The server prepares only queries and row changes; a statement without values
        // (a table's creation, say) runs as it is.
        if (values.isEmpty()) {
            if (!query.exec(sql))
                throwStatementFailed(connection, QStringLiteral("Statement failed"),
                                     query.lastError());
        } else {
            if (!query.prepare(sql))
                throwStatementFailed(connection, QStringLiteral("Statement rejected"),
                                     query.lastError());
            for (const QVariant& value : values) {
                // An empty box may hand over a null text; it is stored as an empty text,
                // never as a null column.
                if (value.metaType().id() == QMetaType::QString && value.toString().isNull())
                    query.addBindValue(QString::fromLatin1(""));
                else
                    query.addBindValue(value);
            }
            if (!query.exec())
                throwStatementFailed(connection, QStringLiteral("Statement failed"),
                                     query.lastError());
        }
        // True for a select that finds no rows as well: the recordset then opens with RecordCount
        // 0 and EOF_ true at once.
        returnsRows = query.isSelect();
        if (returnsRows) {
            const QSqlRecord record = query.record();
            const int count = record.count();
            // Names come from the record, not from a row, so an empty result still has its fields.
            for (int i = 0; i < count; ++i)
                fields << canonicalColumnName(record.fieldName(i));
            // next() returns false both after the last row and on a failure; the error check after
            // the loop tells them apart, so a partial result is never taken for a whole one.
            while (query.next()) {
                QVariantList row;
                row.reserve(count);
                for (int i = 0; i < count; ++i) {
                    const QVariant value = query.value(i);
                    // A null column stays distinguishable from an empty text.
                    row << (value.isNull() ? QVariant() : value);
                }
                rows.push_back(std::move(row));
            }
            if (query.lastError().isValid())
                throwStatementFailed(connection, QStringLiteral("Reading the result failed"),
                                     query.lastError());
        }
        // Releasing the statement now keeps no lock on the file while the rows are read.
        query.finish();
    }
    // m_open is still false here, so the same recordset can run another statement without Close.
    if (!returnsRows)
        return;
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_current = 0;
    m_open = true;
}

// Called first by the methods that read or move, so a closed recordset is reported as such and not
// as a bad row or field.
void Recordset::requireOpen() const
{
    if (!m_open)
        throw database::ClosedObjectError();
}

int Recordset::RecordCount() const
{
    requireOpen();
    return static_cast<int>(m_rows.size());
}

int Recordset::FieldCount() const
{
    requireOpen();
    return static_cast<int>(m_fields.size());
}

QString Recordset::FieldName(int field) const
{
    requireOpen();
    if (field < 0 || field >= m_fields.size())
        throw DatabaseError(
            QStringLiteral("Item cannot be found in the collection: field %1.").arg(field));
    return m_fields.at(field);
}

QStringList Recordset::FieldNames() const
{
    requireOpen();
    return m_fields;
}

QVariant Recordset::Value(int field) const
{
    requireOpen();
    // Tested here so that a cursor past the end reports the missing current record, not the row
    // number error of the overload called below.
    if (m_current < 0 || m_current >= static_cast<int>(m_rows.size()))
        throw noCurrentRecord();
    return Value(m_current, field);
}

// Neither uses nor moves the cursor, so reading arbitrary rows does not disturb a loop that runs
// on MoveNext.
QVariant Recordset::Value(int row, int field) const
{
    requireOpen();
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        throw DatabaseError(QStringLiteral("Row %1 is not in the recordset.").arg(row));
    if (field < 0 || field >= m_fields.size())
        throw DatabaseError(
            QStringLiteral("Item cannot be found in the collection: field %1.").arg(field));
    return m_rows[static_cast<std::size_t>(row)].at(field);
}

int Recordset::AbsolutePosition() const
{
    requireOpen();
    // Ranges from 0 to RecordCount; the upper end means past the last row.
    return m_current;
}

void Recordset::MoveFirst()
{
    requireOpen();
    // Does not throw on an empty result, where EOF_ simply stays true.
    m_current = 0;
}

void Recordset::MoveNext()
{
    requireOpen();
    // The cursor may step one past the last row, the place EOF_ reports, but no further: with 3
    // rows, three calls take it from 0 to 3 and the fourth throws.
    if (m_current >= static_cast<int>(m_rows.size()))
        throw noCurrentRecord();
    ++m_current;
}

bool Recordset::EOF_() const
{
    requireOpen();
    return m_current >= static_cast<int>(m_rows.size());
}

void openModelQuery(Connection& connection, Recordset& recordset, const QString& path,
                    const QString& sql, const QVariantList& values)
{
    openModelQuery(connection, recordset, ModelStore::file(path), sql, values);
}

void openModelConnection(Connection& connection, Recordset& recordset, const ModelStore& store)
{
    if (connection.State() == adStateOpen)
        connection.Close();
    // The rows are the recordset's own, so closing the connection first took nothing from it. It
    // is closed because Recordset::Open throws on one that is still open.
    if (recordset.State() == adStateOpen)
        recordset.Close();
    // Open below gets only empty texts, so the store's string, the mode and the wait are set
    // before it.
    connection.setConnectionString(store.connectionString());
    connection.setMode(adModeReadWrite);
    connection.setBusyWait(store.busyWait());
    connection.Open(QString(), QString(), QString(), -1);
}

void openModelQuery(Connection& connection, Recordset& recordset, const ModelStore& store,
                    const QString& sql, const QVariantList& values)
{
    openModelConnection(connection, recordset, store);
    // Cursor, lock and options are ignored by Open; they are passed only to reach the values
    // parameter.
    recordset.Open(sql, connection, adOpenStatic, adLockOptimistic, -1, values);
}

} // namespace kvl::database
