#include "common/ErrorCode.h"

namespace kvl
{

namespace
{

constexpr ErrorCode kAllCodes[] = {
    ErrorCode::CheckFailed, ErrorCode::DatabaseMissing,    ErrorCode::IniMissing,
    ErrorCode::ScannerLine, ErrorCode::InvalidPrinterPort, ErrorCode::WindowDatabase,
    ErrorCode::Database,    ErrorCode::DuplicateModel,     ErrorCode::PrintFailed,
};

} // namespace

QString codeText(ErrorCode code)
{
    return QString::number(static_cast<int>(code));
}

std::optional<ErrorCode> errorCodeFromText(const QString& text)
{
    for (const ErrorCode code : kAllCodes) {
        if (text == codeText(code))
            return code;
    }
    return std::nullopt;
}

} // namespace kvl
