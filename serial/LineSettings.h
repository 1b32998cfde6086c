#pragma once

#include <QSerialPort>
#include <QString>

#include <optional>

namespace kvl::serial
{

// A line-settings text taken apart: "9600,N,8,1".
struct LineSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    int dataBits = 8; // 4..8; the system's lines take 5..8
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    bool operator==(const LineSettings&) const = default;
};

// Parses the four comma-separated items: a baud rate of decimal digits (1 to 4000000), one
// parity letter of N, E, O, M, S in either case, data bits 4 to 8, stop bits 1, 1.5 or 2.
// Nothing is trimmed; any other text gives no value.
std::optional<LineSettings> parseLineSettings(const QString& text);

} // namespace kvl::serial
