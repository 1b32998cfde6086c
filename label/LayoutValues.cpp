#include "LayoutValues.h"

#include <charconv>
#include <system_error>

namespace kvl::label
{

namespace
{

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The value without surrounding blanks, as ASCII bytes; nothing when any other character is
// left, since no number is written with one.
std::optional<std::string> asciiCore(const QString& value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && isBlankOrTab(value.at(begin)))
        ++begin;
    while (end > begin && isBlankOrTab(value.at(end - 1)))
        --end;
    std::string core;
    core.reserve(static_cast<size_t>(end - begin));
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t u = value.at(i).unicode();
        if (u == 0 || u > 0x7f)
            return std::nullopt;
        core.push_back(static_cast<char>(u));
    }
    return core;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// [sign] digits [. digits] [e [sign] digits], with at least one digit before the exponent.
bool isDecimalNumber(const std::string& s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == s.size();
}

template <typename T> std::optional<T> parseDecimal(const QString& value)
{
    const auto core = asciiCore(value);
    if (!core || !isDecimalNumber(*core))
        return std::nullopt;
    // from_chars takes no leading '+'.
    const char* first = core->data();
    const char* last = first + core->size();
    if (*first == '+')
        ++first;
    T result{};
    const auto [ptr, ec] = std::from_chars(first, last, result, std::chars_format::general);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return result;
}

} // namespace

bool IsSwitchOn(const QString& value)
{
    return value.toUpper() == QLatin1String("TRUE");
}

std::optional<bool> ToBoolean(const QString& value)
{
    const auto core = asciiCore(value);
    if (core) {
        const QString word = QString::fromLatin1(*core).toLower();
        if (word == QLatin1String("true"))
            return true;
        if (word == QLatin1String("false"))
            return false;
    }
    // Double precision, so that a tiny number such as 1e-50 still counts as not zero.
    if (const auto number = parseDecimal<double>(value))
        return *number != 0.0;
    return std::nullopt;
}

std::optional<float> ToNumber(const QString& value)
{
    return parseDecimal<float>(value);
}

std::optional<qint32> ToColour(const QString& value)
{
    const auto core = asciiCore(value);
    if (!core || core->empty())
        return std::nullopt;
    const std::string& s = *core;
    if (s.size() >= 3 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
        const size_t digits = s.size() - 2;
        if (digits > 8)
            return std::nullopt;
        quint32 pattern = 0;
        const auto [ptr, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), pattern, 16);
        if (ec != std::errc() || ptr != s.data() + s.size())
            return std::nullopt;
        return static_cast<qint32>(pattern);
    }
    const char* first = s.data();
    const char* last = first + s.size();
    if (*first == '+')
        ++first;
    // from_chars would take "-+5"; a second sign is not a number.
    if (first != last && (*first == '+' || (*first == '-' && s[0] == '+')))
        return std::nullopt;
    qint32 result = 0;
    const auto [ptr, ec] = std::from_chars(first, last, result, 10);
    if (ec != std::errc() || ptr != last || first == last)
        return std::nullopt;
    return result;
}

bool IsBlank(const QString& value)
{
    for (const QChar c : value) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

} // namespace kvl::label
