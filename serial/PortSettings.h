#pragma once

#include "serial/KeyReader.h"

#include <QString>

namespace kvl::serial
{

// Port number of a PORT value such as "COM3": the text from its fourth character on as a
// 16-bit integer ("COM12" gives 12, "ABC5" gives 5; the first three characters are not
// looked at). Blanks around the number are allowed and a fraction is rounded to the nearest
// integer, ties to even. Throws ValueError for a remainder that is no number (empty
// included) or lies outside -32768..32767.
qint16 portNumberFromSetting(const QString& portValue);

// The line-settings text: the four values joined by commas, each exactly as given.
QString lineSettingsText(const QString& baud, const QString& parity, const QString& dataBits,
                         const QString& stopBits);

// The line-settings text of a section: reads BAUD, PARITY, DATABITS and STOPBITS, in this
// order, and joins them with lineSettingsText.
QString lineSettingsFromKeys(const KeyReader& key);

} // namespace kvl::serial
