#include "serial/SerialLog.h"

namespace kvl::serial
{

// Silent until the log is turned on (common/Log.h).
Q_LOGGING_CATEGORY(lineLog, "kvl.serial", QtCriticalMsg)

} // namespace kvl::serial
