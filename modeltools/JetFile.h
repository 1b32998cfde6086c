#pragma once

#include "database/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kvl::modeltools
{

// A Jet file that cannot be read: not a Jet or ACE file, an Access format later than the Jet
// library reads, protected by a password, damaged, or without the table or columns asked for.
class JetError : public database::DatabaseError
{
public:
    using database::DatabaseError::DatabaseError;
};

// What the signature in the first bytes of a file says it is. A missing or unreadable file,
// or one too short to hold a signature, is NotJet.
enum class JetFormat { NotJet, Jet3, Jet4, Ace };
JetFormat jetFormatOf(const QString& path);

// A Jet date and time (days since 1899-12-30, the fraction the time of day; before that day the
// whole days count back while the fraction still counts forward) as "yyyy-MM-dd hh:mm:ss",
// rounded to the second. "" for a value outside the years 100 to 9999 or not a number.
QString jetDateTimeText(double days);

// The rows of one table as texts, in table order.
struct JetRows {
    QStringList columns;
    QList<QStringList> rows;
};

// A Jet 3, Jet 4 or ACE (Access 2007 and later, .accdb) file opened for reading; it is never
// written. Texts come out as Unicode: Jet 4 and ACE store UTF-16; Jet 3 texts are decoded in the
// file's own code page (CP949 when the file names none that is known). Numbers come out as text,
// dates as "yyyy-MM-dd hh:mm:ss", null values as empty texts. Every failure throws JetError.
class JetFile
{
public:
    // Refuses a file that is not Jet 3, Jet 4 or ACE of a version the Jet library reads, one
    // protected by a password, and one whose size or table of contents shows that pages are
    // missing.
    explicit JetFile(const QString& path);
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    JetFormat format() const;
    // The code page of the texts of a Jet 3 file, as an iconv name; "UTF-16LE" for Jet 4 and
    // ACE.
    QString textEncoding() const;
    // The user tables, in the order of the file's table of contents.
    QStringList tables() const;
    // The columns of a table, in table order. Names are matched ignoring case, as Jet does.
    QStringList columns(const QString& table) const;
    // Every row of the table, with the named columns in the order named (all columns when
    // none are named; a column may be named twice). Refuses a missing table or column, a
    // column of pictures or other binary data, a value longer than it can hold, and a table
    // that yields fewer or more rows than its definition counts.
    JetRows read(const QString& table, const QStringList& columns = QStringList()) const;

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QString m_path;
};

} // namespace kvl::modeltools
