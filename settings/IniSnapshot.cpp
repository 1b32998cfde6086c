#include "settings/IniSnapshot.h"

#include "settings/IniFileRead.h"

#include <QFile>

#include <new>
#include <optional>
#include <thread>

namespace kvl::settings
{

IniSnapshot IniSnapshot::take(const QString& file, const SettleRule& rule)
{
    const QByteArray path = QFile::encodeName(file);
    if (path.isEmpty() || path.contains('\0'))
        return IniSnapshot(file, nullptr, QString());
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    try {
        // The last steady read, to be matched by one at least rule.apart later.
        std::optional<SettingsFileRead> earlier;
        for (;;) {
            SettingsFileRead read = readSettingsFile(path, IniIndex::Scan::Whole);
            if (!read.found)
                return IniSnapshot(file, nullptr, QString());
            if (read.trusted)
                return IniSnapshot(file, std::move(read.index), QString());
            if (read.steady && earlier && earlier->stamp == read.stamp &&
                earlier->bytes == read.bytes)
                return IniSnapshot(file, std::move(read.index), QString());
            if (read.steady)
                earlier = std::move(read);
            else
                earlier.reset();
            if (Clock::now() - begin + rule.apart > rule.bound)
                break;
            std::this_thread::sleep_for(rule.apart);
        }
    } catch (const std::bad_alloc&) {
        return IniSnapshot(file, nullptr, QString()); // too large to hold: as no file
    }
    return IniSnapshot(file, nullptr,
                       QStringLiteral("%1 keeps changing: no two reads %2 ms apart found the "
                                      "same file within %3 ms")
                           .arg(file)
                           .arg(rule.apart.count())
                           .arg(rule.bound.count()));
}

QString IniSnapshot::value(QStringView section, QStringView key) const
{
    return m_index ? m_index->value(section, key) : QString();
}

} // namespace kvl::settings
