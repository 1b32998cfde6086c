#include "common/ValueText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace kvl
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

// The number's ASCII bytes without a leading '+', which from_chars does not take.
QByteArray numberBytes(const QString& number)
{
    QByteArray bytes = number.toLatin1();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    return bytes;
}

double toDouble(const QString& number)
{
    // from_chars reads the same in every locale.
    const QByteArray bytes = numberBytes(number);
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

// The value without the white space around it, which every typed conversion allows.
QString core(const QString& text)
{
    return text.trimmed();
}

// "&H" hexadecimal (up to 8 digits) or "&O" octal (up to 11 digits) as a 32-bit pattern;
// nothing when the text is not of that form.
std::optional<qint32> radixPattern(const QString& text)
{
    if (text.size() < 3 || text[0] != QLatin1Char('&'))
        return std::nullopt;
    const QChar kind = text[1].toUpper();
    int base = 0;
    qsizetype maxDigits = 0;
    if (kind == QLatin1Char('H')) {
        base = 16;
        maxDigits = 8;
    } else if (kind == QLatin1Char('O')) {
        base = 8;
        maxDigits = 11;
    } else {
        return std::nullopt;
    }
    const QString digits = text.mid(2);
    if (digits.size() > maxDigits)
        return std::nullopt;
    for (const QChar c : digits) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const QByteArray bytes = digits.toLatin1();
    quint64 pattern = 0;
    const auto [ptr, ec] =
        std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), pattern, base);
    if (ec != std::errc() || ptr != bytes.constData() + bytes.size() ||
        pattern > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return static_cast<qint32>(static_cast<quint32>(pattern));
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

std::optional<bool> toBoolean(const QString& text)
{
    const QString value = core(text);
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (value.startsWith(QLatin1Char('&'))) {
        const std::optional<qint32> pattern = radixPattern(value);
        if (!pattern)
            return std::nullopt;
        return *pattern != 0;
    }
    const std::optional<double> number = decimalNumber(value, DecimalForm::WithExponent);
    // A number too large for double precision overflows the conversion.
    if (!number || std::isinf(*number))
        return std::nullopt;
    return *number != 0.0;
}

std::optional<qint16> toInteger(const QString& text)
{
    const QString trimmed = core(text);
    if (trimmed.startsWith(QLatin1Char('&'))) {
        // The 32-bit pattern must fit: "&HFFFF" is 65535 and overflows, "&HFFFFFFFF" is -1.
        const std::optional<qint32> pattern = radixPattern(trimmed);
        if (!pattern || *pattern < -32768 || *pattern > 32767)
            return std::nullopt;
        return static_cast<qint16>(*pattern);
    }
    const std::optional<double> value = decimalNumber(trimmed, DecimalForm::NoExponent);
    if (!value)
        return std::nullopt;
    const double rounded = std::nearbyint(*value);
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        return std::nullopt;
    return static_cast<qint16>(rounded);
}

std::optional<float> toSingle(const QString& text)
{
    const QString value = core(text);
    const qsizetype length = numberLength(value, DecimalForm::WithExponent);
    if (length == 0 || length != value.size())
        return std::nullopt;
    // Read in single precision directly: a double read and then narrowed could round twice.
    const QByteArray bytes = numberBytes(value);
    float result = 0.0f;
    const auto [ptr, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(),
                                           result, std::chars_format::general);
    if (ec != std::errc() || ptr != bytes.constData() + bytes.size())
        return std::nullopt;
    return result;
}

std::optional<qint32> toColour(const QString& text)
{
    const QString value = core(text);
    if (value.startsWith(QLatin1Char('&')))
        return radixPattern(value);
    qsizetype i = 0;
    if (i < value.size() && (value[i] == QLatin1Char('+') || value[i] == QLatin1Char('-')))
        ++i;
    if (i == value.size())
        return std::nullopt;
    for (qsizetype j = i; j < value.size(); ++j) {
        if (!isDigit(value[j]))
            return std::nullopt;
    }
    const QByteArray bytes = numberBytes(value);
    qint32 result = 0;
    const auto [ptr, ec] =
        std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), result, 10);
    if (ec != std::errc() || ptr != bytes.constData() + bytes.size())
        return std::nullopt;
    return result;
}

bool isSwitchOn(const QString& text)
{
    return text.toUpper() == QLatin1String("TRUE");
}

bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace kvl
