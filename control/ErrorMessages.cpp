#include "ErrorMessages.h"

namespace kvl::control
{

QString operatorMessage(const QString& code, const QString& folder)
{
    const QString crlf = QStringLiteral("\r\n");
    if (code == code::DatabaseMissing)
        return folder + QStringLiteral(" 의 경로에 Korvel_DB.mdb 파일을 찾을 수 없습니다.");
    if (code == code::WindowDatabase)
        return folder + QStringLiteral("/Korvel_DB.mdb") + crlf +
               QStringLiteral(" : 이미 다른 사용자가 'Master' 테이블을 단독 사용 모드로 열었거나") +
               crlf +
               QStringLiteral(
                   "사용자 인터페이스를 통하여 열려 있으므로, 프로그램적으로 조작할 수 없습니다.");
    if (code == code::DuplicateModel)
        return QStringLiteral("현재 추가하려는 모델이 이미 DataBase에 등록되어 있습니다.") +
               QStringLiteral(" : 동일 이름의 모델 저장 불가");
    return QString();
}

} // namespace kvl::control
