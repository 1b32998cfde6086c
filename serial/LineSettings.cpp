#include "serial/LineSettings.h"

#include <QStringList>

namespace kvl::serial
{

namespace
{

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

std::optional<QSerialPort::Parity> parityFromLetter(const QString& text)
{
    if (text.size() != 1)
        return std::nullopt;
    switch (text.at(0).toUpper().unicode()) {
    case 'N':
        return QSerialPort::NoParity;
    case 'E':
        return QSerialPort::EvenParity;
    case 'O':
        return QSerialPort::OddParity;
    case 'M':
        return QSerialPort::MarkParity;
    case 'S':
        return QSerialPort::SpaceParity;
    default:
        return std::nullopt;
    }
}

std::optional<QSerialPort::StopBits> stopBitsFromText(const QString& text)
{
    if (text == QLatin1String("1"))
        return QSerialPort::OneStop;
    if (text == QLatin1String("1.5"))
        return QSerialPort::OneAndHalfStop;
    if (text == QLatin1String("2"))
        return QSerialPort::TwoStop;
    return std::nullopt;
}

} // namespace

std::optional<LineSettings> parseLineSettings(const QString& text)
{
    const QStringList items = text.split(QLatin1Char(','));
    if (items.size() != 4)
        return std::nullopt;

    LineSettings settings;
    // At most 7 digits keeps the number inside 32 bits before the range test.
    if (!allDigits(items[0]) || items[0].size() > 7)
        return std::nullopt;
    const int baud = items[0].toInt();
    if (baud < 1 || baud > 4000000)
        return std::nullopt;
    settings.baudRate = baud;

    const auto parity = parityFromLetter(items[1]);
    if (!parity)
        return std::nullopt;
    settings.parity = *parity;

    if (items[2].size() != 1 || items[2].at(0) < QLatin1Char('4') ||
        items[2].at(0) > QLatin1Char('8'))
        return std::nullopt;
    settings.dataBits = items[2].toInt();

    const auto stop = stopBitsFromText(items[3]);
    if (!stop)
        return std::nullopt;
    settings.stopBits = *stop;
    return settings;
}

} // namespace kvl::serial
