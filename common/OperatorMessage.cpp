#include "common/OperatorMessage.h"

#include "common/ErrorCode.h"
#include "common/FolderFiles.h"
#include "common/PrinterCondition.h"

#include <QStringList>

namespace kvl
{

QString operatorMessage(const QString& code, const QString& folder, const QString& service)
{
    const std::optional<ErrorCode> known = errorCodeFromText(code);
    if (!known)
        return QString();
    const QString crlf = QStringLiteral("\r\n");
    switch (*known) {
    case ErrorCode::DatabaseMissing:
        return folder + QStringLiteral(" 의 경로에 ") + modelDatabaseFileName() +
               QStringLiteral(" 파일을 찾을 수 없습니다.");
    case ErrorCode::WindowDatabase:
        // The message names the file as the folder's own name for it, whatever the lookup finds.
        return (service.isEmpty() ? folder + QLatin1Char('/') + modelDatabaseFileName() : service) +
               crlf +
               QStringLiteral(" : 이미 다른 사용자가 'Master' 테이블을 단독 사용 모드로 열었거나") +
               crlf +
               QStringLiteral(
                   "사용자 인터페이스를 통하여 열려 있으므로, 프로그램적으로 조작할 수 없습니다.");
    case ErrorCode::DuplicateModel:
        return QStringLiteral("현재 추가하려는 모델이 이미 DataBase에 등록되어 있습니다.") +
               QStringLiteral(" : 동일 이름의 모델 저장 불가");
    default:
        return QString();
    }
}

QString codeMeaning(const QString& code)
{
    if (const std::optional<ErrorCode> known = errorCodeFromText(code)) {
        switch (*known) {
        case ErrorCode::CheckFailed:
            return QStringLiteral("the printer status check failed");
        case ErrorCode::DatabaseMissing:
            return QStringLiteral("the model database file is missing");
        case ErrorCode::IniMissing:
            return QStringLiteral("the settings file is missing");
        case ErrorCode::ScannerLine:
            return QStringLiteral("the scanner line could not be opened");
        case ErrorCode::InvalidPrinterPort:
            return QStringLiteral("the printer port does not exist");
        case ErrorCode::WindowDatabase:
            return QStringLiteral("the model window could not open or query the model database");
        case ErrorCode::Database:
            return QStringLiteral(
                "the model database could not be opened or queried, or has no such model");
        case ErrorCode::DuplicateModel:
            return QStringLiteral("the model is already in the model database");
        case ErrorCode::PrintFailed:
            return QStringLiteral("the label could not be laid out or printed");
        }
    }
    const std::optional<QList<PrinterCondition>> conditions = conditionListFromText(code);
    if (!conditions)
        return QString();
    QStringList words;
    for (const PrinterCondition condition : *conditions)
        words << conditionWords(condition);
    return QStringLiteral("printer reports ") + words.join(QStringLiteral(", "));
}

} // namespace kvl
