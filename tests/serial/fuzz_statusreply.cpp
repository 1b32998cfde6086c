// libFuzzer target for the printer reply decoder: any bytes on the printer line must give a
// failure or a condition list of ascending numbers, and never a fault.

#include "serial/StatusDecoder.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The line is read one character per byte.
    const QString reply = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList fields;
    try {
        fields = kvl::serial::normaliseStatusReply(reply);
    } catch (const std::exception&) {
        return 0;
    }
    const auto keys = [](const QString& key) {
        if (key == QLatin1String("BAUD"))
            return QStringLiteral("9600");
        if (key == QLatin1String("PARITY"))
            return QStringLiteral("N");
        return QStringLiteral("8");
    };
    QString list;
    try {
        list = kvl::serial::evaluateStatus(fields, keys);
    } catch (const std::exception&) {
        return 0;
    }
    int last = 0;
    for (const QString& number : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int n = number.toInt();
        if (n <= last || n > 9 || n == 4)
            std::abort();
        last = n;
    }
    return 0;
}
