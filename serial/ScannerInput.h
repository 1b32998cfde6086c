#pragma once

#include "serial/ReadPacer.h"

#include <QString>

#include <chrono>

namespace kvl::serial
{

class SerialPort;

// The system's wait of one scanner collection: 2000 reads of at most 500 us each span about
// one second, so a scan of 100 characters at 1200 baud (0.83 s on the wire) arrives in one
// collection while a notification with nothing to read ends after about a second.
constexpr ReadWait kScanWait{2000, std::chrono::microseconds{500}};

// True when the text holds a carriage return and a line feed, anywhere and in either order.
bool isScanComplete(const QString& text);

// Length of the first complete scan at the start of text: up to and including the first
// point where both a carriage return and a line feed have been seen ("A\r\nB\r\n" gives 3,
// "A\n\rB" gives 3); 0 when text holds no complete scan.
qsizetype completeScanLength(const QString& text);

// Collects one scan from the scanner line: up to wait.reads reads (the system's kScanWait
// unless the caller passes another), each after a yield to the host's event processing, until
// the text holds both line-end characters. Returns the text raw: line end and anything behind
// it included. Throws SerialError when a read fails (the device went away, the line was
// closed). Text already taken from the line (a rest that is not yet a whole scan) begins the
// collection.
QString collectScan(SerialPort& port, const QString& begun = QString(),
                    const ReadWait& wait = kScanWait);

} // namespace kvl::serial
