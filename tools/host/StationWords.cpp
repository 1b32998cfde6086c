#include "StationWords.h"

#include "common/ErrorCode.h"
#include "common/PrinterCondition.h"

#include <QStringList>

namespace kvl::tools
{

namespace
{

QString koreanWords(PrinterCondition condition)
{
    switch (condition) {
    case PrinterCondition::BaudRate:
        return QStringLiteral("통신 속도 불일치");
    case PrinterCondition::Parity:
        return QStringLiteral("패리티 불일치");
    case PrinterCondition::DataBits:
        return QStringLiteral("데이터 비트 불일치");
    case PrinterCondition::PaperOut:
        return QStringLiteral("용지 없음");
    case PrinterCondition::Paused:
        return QStringLiteral("프린터 일시 정지");
    case PrinterCondition::BufferFull:
        return QStringLiteral("수신 버퍼 가득 참");
    case PrinterCondition::HeadOpen:
        return QStringLiteral("헤드 열림");
    case PrinterCondition::RibbonOut:
        return QStringLiteral("리본 없음");
    }
    return QString();
}

} // namespace

QString codeWords(const QString& code)
{
    if (const std::optional<ErrorCode> known = errorCodeFromText(code)) {
        switch (*known) {
        case ErrorCode::CheckFailed:
            return QStringLiteral("프린터 상태 확인 실패");
        case ErrorCode::DatabaseMissing:
            return QStringLiteral("모델 데이터베이스 파일 없음");
        case ErrorCode::IniMissing:
            return QStringLiteral("설정 파일(info.ini) 없음");
        case ErrorCode::ScannerLine:
            return QStringLiteral("스캐너 연결 끊김");
        case ErrorCode::InvalidPrinterPort:
            return QStringLiteral("프린터 포트 없음");
        case ErrorCode::WindowDatabase:
            return QStringLiteral("모델 창에서 데이터베이스를 열 수 없음");
        case ErrorCode::Database:
            return QStringLiteral("모델 데이터베이스 오류 또는 등록되지 않은 모델");
        case ErrorCode::DuplicateModel:
            return QStringLiteral("이미 등록된 모델");
        case ErrorCode::PrintFailed:
            return QStringLiteral("라벨 인쇄 실패");
        }
    }
    QStringList words;
    for (const QString& number : code.split(QLatin1Char(','))) {
        const std::optional<PrinterCondition> condition = conditionFromText(number);
        if (!condition)
            return QString();
        words << koreanWords(*condition);
    }
    return words.join(QStringLiteral(", "));
}

} // namespace kvl::tools
