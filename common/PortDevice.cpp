#include "common/PortDevice.h"

namespace kvl
{

QString portMapSection()
{
    return QStringLiteral("PortMap");
}

QString portMapKey(int portNumber)
{
    return QStringLiteral("COM%1").arg(portNumber);
}

QString portDevice(int portNumber, const QString& mapped)
{
    if (!mapped.isEmpty())
        return mapped;
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

} // namespace kvl
