#include "StationLog.h"

namespace kvl::tools
{

// Silent until the control's log is on, as the control's categories are.
Q_LOGGING_CATEGORY(stationLog, "kvl.station", QtCriticalMsg)

} // namespace kvl::tools
