#include "DecimalText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kvl::serial
{

namespace
{

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Length of the decimal number that begins the text, 0 when there is none.
qsizetype numberLength(const QString& text, DecimalForm form)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (j < n && isDigit(text[j])) {
            ++j;
            ++fraction;
        }
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0;
    if (form == DecimalForm::WithExponent && i < n &&
        (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        const qsizetype expStart = j;
        while (j < n && isDigit(text[j]))
            ++j;
        if (j > expStart)
            i = j;
    }
    return i;
}

double toDouble(const QString& number)
{
    // from_chars reads the same in every locale; QString holds only Latin-1 here.
    QByteArray bytes = number.toLatin1();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(),
                                              value, std::chars_format::general);
    Q_UNUSED(end);
    if (error == std::errc::result_out_of_range) {
        const bool tiny = bytes.contains("e-") || bytes.contains("E-");
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return bytes.startsWith('-') ? -magnitude : magnitude;
    }
    return value;
}

} // namespace

std::optional<double> decimalNumber(const QString& text, DecimalForm form)
{
    const qsizetype length = numberLength(text, form);
    if (length == 0 || length != text.size())
        return std::nullopt;
    return toDouble(text);
}

double leadingDecimal(const QString& text)
{
    const qsizetype length = numberLength(text, DecimalForm::WithExponent);
    if (length == 0)
        return 0.0;
    return toDouble(text.left(length));
}

} // namespace kvl::serial
