#pragma once

#include <QString>

namespace kvl::serial
{

// Binary digits of the leading decimal number of a text, as the printer check reads the
// communication-settings field: blanks are removed; an empty text or one longer than 9
// characters gives the empty text; otherwise the number (0 when the text begins with none) is
// rounded to a 32-bit integer, ties to even, and written in base 2 ("034" gives "100010",
// " 1 7 " gives "10001"). Throws ValueError when the number does not fit in 32 bits.
QString ToBinary(const QString& text);

} // namespace kvl::serial
