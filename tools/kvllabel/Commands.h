#pragma once

#include <QStringList>

namespace kvl::tools
{

// Runs one command line (without the program name); returns the exit status. Without a
// display, labels still render but the model window cannot be shown.
int runCommand(const QStringList& args, bool hasDisplay);

} // namespace kvl::tools
