#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace kvl::modeltools
{

// One record of a models file and the line on which it begins (1-based).
struct CsvRecord {
    int line = 0;
    QStringList fields;
};

// Splits the bytes of a comma-separated file into records: UTF-8 with an optional byte-order
// mark, records ended by CR LF or LF, fields quoted with '"' where they hold commas, quotes
// (doubled) or line ends. Blank lines are skipped. Field texts are kept exactly as written.
// Throws ModelFileError naming the line of the record at fault for bad quoting, a stray
// carriage return, a NUL byte or bytes that are not UTF-8.
QList<CsvRecord> parseCsv(const QByteArray& bytes);

} // namespace kvl::modeltools
