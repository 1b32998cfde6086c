/*
 * Reads a line's shift start times from its settings and finds the latest one already reached.
 * lineShiftStarts never returns an empty list, which shiftStart relies on.
 */
#include "ShiftClock.h"

#include "common/FolderFiles.h"
#include "settings/IniFile.h"

#include <algorithm>

namespace kvl::tools
{

QDateTime shiftStart(const QDateTime& now, const QList<QTime>& starts)
{
    QList<QTime> sorted = starts;
    std::sort(sorted.begin(), sorted.end());
    const QDate day = now.date();
    // Latest first: at 15:30 with 06:00, 14:00 and 22:00, 22:00 is still ahead, so 14:00 is
    // returned.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        const QDateTime start(day, *it);
        if (start <= now)
            return start;
    }
    // At 03:00 the running shift is the one begun at 22:00 yesterday.
    return QDateTime(day.addDays(-1), sorted.last());
}

QList<QTime> lineShiftStarts(const QString& folder)
{
    const QString text = settings::GetIniValue(QStringLiteral("Shift"), QStringLiteral("START"),
                                               iniFilePath(folder));
    QList<QTime> starts;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // H takes both 6:00 and 06:00, which then count as one start.
        const QTime time = QTime::fromString(part.trimmed(), QStringLiteral("H:mm"));
        if (time.isValid() && !starts.contains(time))
            starts << time;
    }
    if (starts.isEmpty())
        starts = {QTime(6, 0), QTime(14, 0), QTime(22, 0)};
    std::sort(starts.begin(), starts.end());
    return starts;
}

} // namespace kvl::tools
