#pragma once

#include <QString>

#include <functional>

namespace kvl::serial
{

class SerialPort;

// Reads one key of section "Scanner" of info.ini at the moment it is called.
using ScannerKeyReader = std::function<QString(const QString& key)>;

// Opens the scanner line: reads PORT and sets CommPort to its port number, reads BAUD,
// PARITY, DATABITS and STOPBITS (in this order) and sets Settings to their line-settings
// text, then sets RTSEnable true, RThreshold 1, SThreshold 1 and PortOpen true. Throws
// (ValueError, SerialError) at the first step that fails; the port keeps what was set before.
void openScannerLine(SerialPort& port, const ScannerKeyReader& scannerKey);

} // namespace kvl::serial
