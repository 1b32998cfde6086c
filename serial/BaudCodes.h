#pragma once

#include <QString>

namespace kvl::serial
{

// The printer's baud code (four binary digits: digit 1, then digits 7 to 9 of the
// communication settings) and the rate it stands for. Codes 1100 to 1111 stand for none.
QString baudRateForCode(const QString& code);
// The code of a rate ("9600" gives "0110"); the empty text for a rate without a code.
QString baudCodeForRate(const QString& rate);

} // namespace kvl::serial
