#include "common/PrinterCondition.h"

#include <QStringList>

namespace kvl
{

namespace
{

constexpr PrinterCondition kAllConditions[] = {
    PrinterCondition::BaudRate, PrinterCondition::Parity,    PrinterCondition::DataBits,
    PrinterCondition::PaperOut, PrinterCondition::Paused,    PrinterCondition::BufferFull,
    PrinterCondition::HeadOpen, PrinterCondition::RibbonOut,
};

} // namespace

QString conditionText(PrinterCondition condition)
{
    return QString::number(static_cast<int>(condition));
}

std::optional<PrinterCondition> conditionFromText(const QString& text)
{
    for (const PrinterCondition condition : kAllConditions) {
        if (text == conditionText(condition))
            return condition;
    }
    return std::nullopt;
}

QString conditionWords(PrinterCondition condition)
{
    switch (condition) {
    case PrinterCondition::BaudRate:
        return QStringLiteral("baud rate differs from BAUD of [PRINTER]");
    case PrinterCondition::Parity:
        return QStringLiteral("parity differs from PARITY of [PRINTER]");
    case PrinterCondition::DataBits:
        return QStringLiteral("data bits differ from DATABITS of [PRINTER]");
    case PrinterCondition::PaperOut:
        return QStringLiteral("paper out");
    case PrinterCondition::Paused:
        return QStringLiteral("printer paused");
    case PrinterCondition::BufferFull:
        return QStringLiteral("receive buffer full");
    case PrinterCondition::HeadOpen:
        return QStringLiteral("print head open");
    case PrinterCondition::RibbonOut:
        return QStringLiteral("ribbon out");
    }
    return QString();
}

QString conditionListText(const QList<PrinterCondition>& conditions)
{
    QStringList numbers;
    for (const PrinterCondition condition : conditions)
        numbers << conditionText(condition);
    return numbers.join(QLatin1Char(','));
}

std::optional<QList<PrinterCondition>> conditionListFromText(const QString& text)
{
    QList<PrinterCondition> conditions;
    for (const QString& number : text.split(QLatin1Char(','))) {
        const std::optional<PrinterCondition> condition = conditionFromText(number);
        if (!condition)
            return std::nullopt;
        conditions << *condition;
    }
    return conditions;
}

} // namespace kvl
