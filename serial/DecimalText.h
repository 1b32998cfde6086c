#pragma once

#include <QString>

#include <optional>

namespace kvl::serial
{

enum class DecimalForm { NoExponent, WithExponent };

// The whole text as a decimal number: optional sign, digits with an optional fraction
// ("3", "-2", "2.5", ".5"), with WithExponent also "1e3". No blanks, no "inf" or "nan".
std::optional<double> decimalNumber(const QString& text, DecimalForm form);

// The longest decimal number (exponent allowed) at the start of the text, 0 when the text
// does not begin with one: "12abc" gives 12, "abc" gives 0.
double leadingDecimal(const QString& text);

} // namespace kvl::serial
