#include "BooleanText.h"

#include "DecimalText.h"

namespace kvl::serial
{

std::optional<bool> booleanFromText(const QString& text)
{
    const QString value = text.trimmed();
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<double> number = decimalNumber(value, DecimalForm::WithExponent);
    if (!number)
        return std::nullopt;
    return *number != 0.0;
}

} // namespace kvl::serial
