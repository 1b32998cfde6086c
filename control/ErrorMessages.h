#pragma once

#include <QString>

namespace kvl::control
{

// Codes the control reports through OnErrNumber.
namespace code
{
inline const QString CheckFailed = QStringLiteral("10");
inline const QString DatabaseMissing = QStringLiteral("11");
inline const QString IniMissing = QStringLiteral("12");
inline const QString ScannerLine = QStringLiteral("13");
inline const QString InvalidPrinterPort = QStringLiteral("14");
inline const QString WindowDatabase = QStringLiteral("15");
inline const QString Database = QStringLiteral("16");
inline const QString DuplicateModel = QStringLiteral("17");
inline const QString PrintFailed = QStringLiteral("100");
} // namespace code

// The operator's message for a code while the maintenance window is open, or "" when the code
// has none. folder is the control's settings folder.
QString operatorMessage(const QString& code, const QString& folder);

} // namespace kvl::control
