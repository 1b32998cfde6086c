#include "common/OperatorMessage.h"

#include "common/ErrorCode.h"
#include "common/FolderFiles.h"

namespace kvl
{

QString operatorMessage(const QString& code, const QString& folder)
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
        return folder + QLatin1Char('/') + modelDatabaseFileName() + crlf +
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

} // namespace kvl
