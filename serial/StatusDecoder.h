#pragma once

#include "serial/KeyReader.h"

#include <QString>
#include <QStringList>

namespace kvl::serial
{

// The status reply as a list of 26 fields: every ETX becomes ",", every STX and every CR LF
// pair is removed, and the first 26 pieces between commas are kept (position 26 of a
// well-formed reply is empty). Throws ValueError when there are fewer than 26 pieces.
QStringList normaliseStatusReply(const QString& reply);

// The nine binary digits of a communication-settings field: ToBinary, padded on the left
// with "0" to nine digits (longer results are kept whole, a sign stays in front); the empty
// text when ToBinary gives none.
QString communicationDigits(const QString& field);

// The printer conditions that 26 reply fields show, in ascending order joined by ",":
// "1" baud rate, "2" parity, "3" data bits differ from BAUD, PARITY, DATABITS (read through
// printerKey at each comparison); "5" paper out, "6" paused, "7" buffer full, "8" head open,
// "9" ribbon out. The empty text when there are none. Throws ValueError for fewer than 26
// fields or a communication-settings digit that is no number.
QString evaluateStatus(const QStringList& fields, const KeyReader& printerKey);

} // namespace kvl::serial
