#pragma once

#include <QStringList>

namespace kvl::tools
{

// Runs one command line (without the program name); returns the exit status.
int runCommand(const QStringList& args);

} // namespace kvl::tools
