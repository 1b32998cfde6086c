#pragma once

#include "common/Export.h"

#include <QString>

#include <optional>

namespace kvl
{

// The codes that the control reports through OnErrNumber, besides the printer condition lists
// of the status check (PrinterCondition).
enum class ErrorCode {
    CheckFailed = 10,        // the printer status check itself failed
    DatabaseMissing = 11,    // no model database in the folder
    IniMissing = 12,         // no info.ini when a label is to be printed
    ScannerLine = 13,        // the scanner line could not be opened
    InvalidPrinterPort = 14, // after CheckFailed: the printer port does not exist
    WindowDatabase = 15,     // the maintenance window could not open or query the database
    Database = 16,           // the database could not be opened or queried, or no such model
    DuplicateModel = 17,     // the model to be added is already in the database
    PrintFailed = 100,       // the label could not be laid out or printed
};

// The code as the host receives it: "10" to "17" or "100".
KVLLABEL_EXPORT QString codeText(ErrorCode code);

// The code whose text is exactly the given one ("16"; not "016" or " 16"), or nothing.
KVLLABEL_EXPORT std::optional<ErrorCode> errorCodeFromText(const QString& text);

} // namespace kvl
