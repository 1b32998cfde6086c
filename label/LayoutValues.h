#pragma once

#include <QString>

#include <optional>

namespace kvl::label
{

// Conversions of layout values as they stand in info.ini. They follow the C locale on every
// system ("10.5" is ten and a half) and accept blanks around a value.

// A switch is on when the value, turned to upper case, is exactly "TRUE".
bool IsSwitchOn(const QString& value);

// The words true and false in any letter case, or a decimal number (0 is false, any other
// number true). Nothing for any other text, the empty text included.
std::optional<bool> ToBoolean(const QString& value);

// A decimal number with an optional sign, fraction and exponent ("10.5", "-3", "1e2"), in
// single precision. Nothing for other texts and for numbers beyond single precision.
std::optional<float> ToNumber(const QString& value);

// A 32-bit signed whole number, written in decimal ("65280", "-1") or as "&H" with one to eight
// hexadecimal digits read as the 32-bit pattern ("&HFF00" is 65280, "&HFFFFFFFF" is -1).
std::optional<qint32> ToColour(const QString& value);

// True when the text holds nothing but blanks (U+0020), the empty text included.
bool IsBlank(const QString& value);

} // namespace kvl::label
