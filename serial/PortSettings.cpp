#include "serial/PortSettings.h"

#include "serial/ValueError.h"

#include "common/ValueText.h"

namespace kvl::serial
{

qint16 portNumberFromSetting(const QString& portValue)
{
    const std::optional<qint16> number = toInteger(portValue.mid(3));
    if (!number)
        throw ValueError(
            QStringLiteral("port value \"%1\" has no port number in -32768..32767").arg(portValue));
    return *number;
}

QString lineSettingsText(const QString& baud, const QString& parity, const QString& dataBits,
                         const QString& stopBits)
{
    return baud + QLatin1Char(',') + parity + QLatin1Char(',') + dataBits + QLatin1Char(',') +
           stopBits;
}

QString lineSettingsFromKeys(const KeyReader& key)
{
    const QString baud = key(QStringLiteral("BAUD"));
    const QString parity = key(QStringLiteral("PARITY"));
    const QString dataBits = key(QStringLiteral("DATABITS"));
    const QString stopBits = key(QStringLiteral("STOPBITS"));
    return lineSettingsText(baud, parity, dataBits, stopBits);
}

} // namespace kvl::serial
