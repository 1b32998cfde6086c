#include "serial/ToBinary.h"

#include "serial/ValueError.h"

#include "common/ValueText.h"

#include <cmath>

namespace kvl::serial
{

QString ToBinary(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    if (digits.isEmpty() || digits.size() > 9)
        return QString();

    const double rounded = std::nearbyint(leadingDecimal(digits));
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        throw ValueError(QStringLiteral("\"%1\" does not fit in 32 bits").arg(text));
    qint32 n = static_cast<qint32>(rounded);

    // A negative number leaves the loop after one turn with a signed remainder ("-5" gives
    // "-1"), which no baud code matches.
    QString result;
    do {
        result.prepend(QString::number(n % 2));
        n /= 2;
    } while (n >= 2);
    if (n > 0)
        result.prepend(QString::number(n));
    return result;
}

} // namespace kvl::serial
