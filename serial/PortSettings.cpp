#include "PortSettings.h"

#include "DecimalText.h"
#include "ValueError.h"

#include <cmath>

namespace kvl::serial
{

qint16 portNumberFromSetting(const QString& portValue)
{
    const QString rest = portValue.mid(3).trimmed();
    const std::optional<double> value = decimalNumber(rest, DecimalForm::NoExponent);
    if (!value)
        throw ValueError(QStringLiteral("port value \"%1\" has no port number").arg(portValue));
    const double rounded = std::nearbyint(*value);
    if (rounded < -32768.0 || rounded > 32767.0)
        throw ValueError(QStringLiteral("port number of \"%1\" is out of range").arg(portValue));
    return static_cast<qint16>(rounded);
}

QString lineSettingsText(const QString& baud, const QString& parity, const QString& dataBits,
                         const QString& stopBits)
{
    return baud + QLatin1Char(',') + parity + QLatin1Char(',') + dataBits + QLatin1Char(',') +
           stopBits;
}

} // namespace kvl::serial
