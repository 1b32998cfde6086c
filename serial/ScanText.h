#pragma once

#include <QString>

namespace kvl::serial
{

// The text of a scan collected from the scanner line. The line gives one character per byte;
// the scanner's bytes are UTF-8 or CP949 text (textOfBytes). The whole collection is decoded
// at once, so that a character split across reads stays whole.
QString scanText(const QString& collected);

} // namespace kvl::serial
