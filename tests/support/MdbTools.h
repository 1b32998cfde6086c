#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kvl::test
{

// A Jet file as mdbtools' own programs read it, to check the Jet reader against. Empty when
// the program fails.

// One of the Jet test files of tests/support/jet.
QString jetTestFile(const QString& name);

// mdb-export's records of a table, the header first unless the options leave it out. Records
// and fields are split at separators that no text of the test files holds; the options come
// on top of these.
QList<QStringList> mdbExport(const QString& file, const QString& table,
                             const QStringList& options = QStringList());

// mdb-tables' list of the user tables.
QStringList mdbTables(const QString& file);

} // namespace kvl::test
