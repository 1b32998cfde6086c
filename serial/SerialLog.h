#pragma once

#include <QLoggingCategory>

namespace kvl::serial
{

// The serial lines' log: lines lost, reopened, and why. Whether it is written is the host's
// choice (common/Log.h).
Q_DECLARE_LOGGING_CATEGORY(lineLog)

} // namespace kvl::serial
