/*
 * Turns a code text into words for the operator. codeWords tries the text as a single error code
 * first and then as a list of printer conditions, whose words come one by one from stationWords
 * and are joined by commas. Each text goes through QCoreApplication::translate during the call, so
 * the words follow the translators installed at that moment and nothing is kept between calls.
 */
#include "StationWords.h"

#include "common/ErrorCode.h"
#include "common/PrinterCondition.h"

#include <QCoreApplication>
#include <QStringList>

namespace kvl::tools
{

namespace
{

// The switch has no default, so a compiler that warns of unhandled enumerators can point at a
// condition added later without words.
QString stationWords(PrinterCondition condition)
{
    switch (condition) {
    case PrinterCondition::BaudRate:
        return QCoreApplication::translate("StationWords", "통신 속도 불일치");
    case PrinterCondition::Parity:
        return QCoreApplication::translate("StationWords", "패리티 불일치");
    case PrinterCondition::DataBits:
        return QCoreApplication::translate("StationWords", "데이터 비트 불일치");
    case PrinterCondition::PaperOut:
        return QCoreApplication::translate("StationWords", "용지 없음");
    case PrinterCondition::Paused:
        return QCoreApplication::translate("StationWords", "프린터 일시 정지");
    case PrinterCondition::BufferFull:
        return QCoreApplication::translate("StationWords", "수신 버퍼 가득 참");
    case PrinterCondition::HeadOpen:
        return QCoreApplication::translate("StationWords", "헤드 열림");
    case PrinterCondition::RibbonOut:
        return QCoreApplication::translate("StationWords", "리본 없음");
    }
    // Reached only by a value outside the cases; its empty words would still take a place in the
    // joined list, as in "용지 없음, ".
    return QString();
}

} // namespace

QString codeWords(const QString& code)
{
    // A text read as an error code is answered here. An ErrorCode without a case would leave the
    // switch and be tried as a condition list below.
    if (const std::optional<ErrorCode> known = errorCodeFromText(code)) {
        switch (*known) {
        case ErrorCode::CheckFailed:
            return QCoreApplication::translate("StationWords", "프린터 상태 확인 실패");
        case ErrorCode::DatabaseMissing:
            return QCoreApplication::translate("StationWords", "모델 데이터베이스 파일 없음");
        case ErrorCode::IniMissing:
            return QCoreApplication::translate("StationWords", "설정 파일(info.ini) 없음");
        case ErrorCode::ScannerLine:
            return QCoreApplication::translate("StationWords", "스캐너 연결 끊김");
        case ErrorCode::InvalidPrinterPort:
            return QCoreApplication::translate("StationWords", "프린터 포트 없음");
        case ErrorCode::WindowDatabase:
            return QCoreApplication::translate("StationWords",
                                               "모델 창에서 데이터베이스를 열 수 없음");
        case ErrorCode::Database:
            return QCoreApplication::translate("StationWords",
                                               "모델 데이터베이스 오류 또는 등록되지 않은 모델");
        case ErrorCode::DuplicateModel:
            return QCoreApplication::translate("StationWords", "이미 등록된 모델");
        case ErrorCode::PrintFailed:
            return QCoreApplication::translate("StationWords", "라벨 인쇄 실패");
        }
    }
    // nullopt means the text is no condition list, which is not the same as a list without
    // entries, though both end as an empty string.
    const std::optional<QList<PrinterCondition>> conditions = conditionListFromText(code);
    if (!conditions)
        return QString();
    QStringList words;
    // The words keep the order of the list, and a condition listed twice is told twice.
    for (const PrinterCondition condition : *conditions)
        words << stationWords(condition);
    return words.join(QStringLiteral(", "));
}

} // namespace kvl::tools
