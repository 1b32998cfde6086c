#include "serial/SerialLog.h"

namespace kvl::serial
{

Q_LOGGING_CATEGORY(lineLog, "kvl.serial")

} // namespace kvl::serial
