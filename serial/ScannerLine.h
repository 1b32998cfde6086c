#pragma once

#include "serial/KeyReader.h"

namespace kvl::serial
{

class SerialPort;

// Opens the scanner line: reads PORT and sets CommPort to its port number, reads BAUD,
// PARITY, DATABITS and STOPBITS (in this order) and sets Settings to their line-settings
// text, then sets RTSEnable true, RThreshold 1, SThreshold 1 and PortOpen true. Throws
// (ValueError, SerialError) at the first step that fails; the port keeps what was set before.
void openScannerLine(SerialPort& port, const KeyReader& scannerKey);

} // namespace kvl::serial
