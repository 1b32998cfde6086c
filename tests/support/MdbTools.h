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

// Writes to path a copy of the Jet 4 test file DateTestDatabase.mdb whose table DateTest
// repeats and blanks models, for imports that take ShortTextCol as the model: row 2 holds nine
// blanks where it held "Year 1999", and rows 3 and 4 hold "Pre-1900 years" and
// "PRE-1900 YEARS" (row 4 held "Pre-1000 years" in both text columns). Same-length texts
// stored as they are, so only those bytes change. False when the texts are not found.
bool writeJetWithRepeatedModels(const QString& path);

// mdb-export's records of a table, the header first unless the options leave it out. Records
// and fields are split at separators that no text of the test files holds; the options come
// on top of these.
QList<QStringList> mdbExport(const QString& file, const QString& table,
                             const QStringList& options = QStringList());

// mdb-tables' list of the user tables.
QStringList mdbTables(const QString& file);

} // namespace kvl::test
