#include "serial/BaudCodes.h"

#include <array>
#include <utility>

namespace kvl::serial
{

namespace
{

constexpr std::array<std::pair<const char*, const char*>, 12> kCodes{{
    {"0000", "110"},
    {"0001", "300"},
    {"0010", "600"},
    {"0011", "1200"},
    {"0100", "2400"},
    {"0101", "4800"},
    {"0110", "9600"},
    {"0111", "19200"},
    {"1000", "28800"},
    {"1001", "38400"},
    {"1010", "57600"},
    {"1011", "14400"},
}};

} // namespace

QString baudRateForCode(const QString& code)
{
    for (const auto& [c, rate] : kCodes) {
        if (code == QLatin1String(c))
            return QString::fromLatin1(rate);
    }
    return QString();
}

QString baudCodeForRate(const QString& rate)
{
    for (const auto& [code, r] : kCodes) {
        if (rate == QLatin1String(r))
            return QString::fromLatin1(code);
    }
    return QString();
}

} // namespace kvl::serial
