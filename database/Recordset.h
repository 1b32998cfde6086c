#pragma once

#include "database/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace kvl::database
{

class ModelStore;

// The nine columns of table Master, in table order (MasterSchema.h).
const QStringList& masterColumns();

enum CursorType : int { adOpenStatic = 3 };
enum LockType : int { adLockOptimistic = 3 };

// A static recordset: all rows are read when it opens, so RecordCount is exact.
// Failures throw DatabaseError.
class KVLLABEL_EXPORT Recordset
{
public:
    int State() const;
    void Close();
    // Runs sql on the open connection. The values are bound, in order, to the statement's
    // parameters (?), never pasted into its text. A statement that returns no rows (insert,
    // update, delete) leaves the recordset closed. A statement refused by the unique index
    // on Model throws DuplicateKeyError. The field names of the columns of Master are spelt
    // as the table spells them, whichever engine answers.
    void Open(const QString& sql, Connection& connection, int cursorType = adOpenStatic,
              int lockType = adLockOptimistic, int options = -1,
              const QVariantList& values = QVariantList());

    // The members below need an open recordset; on a closed one they throw DatabaseError
    // ("operation is not allowed when the object is closed", number 3704).
    int RecordCount() const;
    int FieldCount() const; // Fields.Count
    QString FieldName(int field) const;
    QStringList FieldNames() const;
    // Value of a field in the current row (the first row after Open); a null column is an
    // invalid QVariant.
    QVariant Value(int field) const;
    // Any row, for the grid.
    QVariant Value(int row, int field) const;
    int AbsolutePosition() const; // 0-based current row
    void MoveFirst();
    void MoveNext();
    bool EOF_() const;

    static constexpr int ClosedObjectError = 3704;

private:
    Q_DECL_HIDDEN void requireOpen() const;

    bool m_open = false;
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    int m_current = 0;
};

// Error thrown by the members of a closed recordset.
class KVLLABEL_EXPORT ClosedObjectError : public DatabaseError
{
public:
    ClosedObjectError()
        : DatabaseError(QStringLiteral("Operation is not allowed when the object is closed."))
    {
    }
    int number() const { return Recordset::ClosedObjectError; }
};

// Closes the connection, then the recordset, points the connection at the file, opens it
// read/write and runs sql into the recordset. Throws DatabaseError on any failure; what was
// opened before the failure stays open. Shared by the control and the maintenance window.
void openModelQuery(Connection& connection, Recordset& recordset, const QString& path,
                    const QString& sql, const QVariantList& values = QVariantList());
// The same on the file or the server of a line's model store, with the store's busy wait.
void openModelQuery(Connection& connection, Recordset& recordset, const ModelStore& store,
                    const QString& sql, const QVariantList& values = QVariantList());
// Its first part: closes the connection, then the recordset, and opens the connection on the
// store read/write, for statements of the caller's own.
void openModelConnection(Connection& connection, Recordset& recordset, const ModelStore& store);

} // namespace kvl::database
