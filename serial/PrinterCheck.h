#pragma once

#include "serial/ReadPacer.h"
#include "serial/StatusDecoder.h"

#include <QString>

#include <chrono>

namespace kvl::serial
{

class SerialPort;

// The system's wait for the printer's reply: reads of at most 50 us each until the count
// exceeds 100000, so 100001 reads span about five seconds, enough for a printer that begins
// its answer within two seconds and sends it at 9600 baud (85 ms on the wire).
constexpr ReadWait kReplyWait{100001, std::chrono::microseconds{50}};
constexpr int kReplyLength = 82;

// The printer status check over the printer line, keys read from section "PRINTER" through
// printerKey when they are used:
// - STATUS_CHK must be a Boolean text (else ValueError); false returns "".
// - PORT must begin with "COM" exactly; otherwise returns "".
// - A closed line is opened once with the port number of PORT and the line-settings text of
//   BAUD, PARITY, DATABITS, STOPBITS; an open one keeps the settings of its first opening.
// - Empties the receive buffer, sends "~HS", reads (each read after a yield to the host's
//   event processing) until 82 characters or more have come or wait.reads reads are done
//   (the system's kReplyWait unless the caller passes another).
// - A reply of other than 82 characters returns "".
// - Otherwise returns the condition list of evaluateStatus ("" when the printer is fit).
// Failures throw: SerialError (with its number; InvalidPort for a port that does not exist)
// from the line, ValueError from a value or a reply that cannot be converted.
QString runPrinterCheck(SerialPort& port, const KeyReader& printerKey,
                        const ReadWait& wait = kReplyWait);

// How a check ended. The control needs only the conditions; a line engineer asking for the
// printer's state also needs to tell a fit printer from one that did not answer.
enum class CheckEnd {
    SwitchedOff, // STATUS_CHK is false
    NotAComPort, // PORT does not begin with "COM": no check
    Replied,     // a reply of 82 characters was read and evaluated
    NoFullReply, // nothing, part of a reply or more than a reply came
};

struct PrinterCheckResult {
    QString conditions; // as runPrinterCheck returns them
    CheckEnd end = CheckEnd::SwitchedOff;
    qsizetype replyLength = 0; // characters read for the query
};

// runPrinterCheck with how it ended; the same reads, the same failures.
PrinterCheckResult runPrinterCheckWithEnd(SerialPort& port, const KeyReader& printerKey,
                                          const ReadWait& wait = kReplyWait);

} // namespace kvl::serial
