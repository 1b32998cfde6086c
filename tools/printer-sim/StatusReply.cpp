#include "StatusReply.h"

#include "serial/BaudCodes.h"

#include <QStringList>

#include <stdexcept>

namespace kvl::serial
{

namespace
{

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString line(const QStringList& fields)
{
    return QChar(2) + fields.join(QLatin1Char(',')) + QChar(3) + QStringLiteral("\r\n");
}

} // namespace

PrinterStatus printerStatusForLine(const QString& baudRate, const QString& parity, int dataBits)
{
    PrinterStatus status;
    status.baudCode = baudCodeForRate(baudRate);
    if (status.baudCode.isEmpty())
        throw std::invalid_argument("baud rate without a printer baud code");
    if (parity == QLatin1String("E") || parity == QLatin1String("O")) {
        status.parityEnabled = true;
        status.evenParity = parity == QLatin1String("E");
    } else if (parity != QLatin1String("N")) {
        throw std::invalid_argument("parity must be N, E or O");
    }
    if (dataBits != 7 && dataBits != 8)
        throw std::invalid_argument("data bits must be 7 or 8");
    status.eightDataBits = dataBits == 8;
    return status;
}

QString communicationField(const PrinterStatus& status)
{
    const QString& code = status.baudCode;
    if (code.size() != 4)
        throw std::invalid_argument("a baud code has four digits");
    const QString digits = code.left(1) + flag(status.dtrHandshake) + flag(status.evenParity) +
                           flag(status.parityEnabled) + flag(status.oneStopBit) +
                           flag(status.eightDataBits) + code.mid(1);
    bool ok = false;
    const int value = digits.toInt(&ok, 2);
    if (!ok)
        throw std::invalid_argument("a baud code is binary digits");
    return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
}

QString buildStatusReply(const PrinterStatus& s)
{
    const QString line1 = line({communicationField(s), flag(s.paperOut), flag(s.paused),
                                QStringLiteral("0812"), QStringLiteral("000"), flag(s.bufferFull),
                                QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("000"),
                                QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
    const QString line2 =
        line({QStringLiteral("001"), QStringLiteral("0"), flag(s.headUp), flag(s.ribbonOut),
              QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
              QStringLiteral("00000000"), QStringLiteral("1"), QStringLiteral("000")});
    const QString line3 = line({QStringLiteral("1234"), QStringLiteral("0")});
    return line1 + line2 + line3;
}

} // namespace kvl::serial
