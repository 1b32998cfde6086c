#pragma once

#include <QLoggingCategory>

namespace kvl::tools
{

// What the station itself meets (a scan it does not print, the model store's answers, its
// picture of the labels), beside the control's own categories; on with the control's log.
Q_DECLARE_LOGGING_CATEGORY(stationLog)

} // namespace kvl::tools
