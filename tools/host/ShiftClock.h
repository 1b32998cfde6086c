#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

namespace kvl::tools
{

// The start of the shift running at now (local time): the latest of starts (times of day) at or
// before now, on now's day or, before that day's first start, on the day before. starts must not be
// empty.
QDateTime shiftStart(const QDateTime& now, const QList<QTime>& starts);

// When a line's shifts start, in order: [Shift] START of the info.ini in folder, times of day
// apart by commas ("06:00,14:00,22:00"). Without it, or with no valid time in it, three shifts
// of eight hours from 06:00. Times that are not HH:mm are left out.
QList<QTime> lineShiftStarts(const QString& folder);

} // namespace kvl::tools
