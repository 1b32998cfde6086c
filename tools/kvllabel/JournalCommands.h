#pragma once

#include <QStringList>

namespace kvl::tools
{

// The journal of label requests (args from the command's name):
//   journal FOLDER [--serial S] [--since DATE] [--until DATE] [--csv]
//     the line's rows, oldest first, the values apart by tabs, or as CSV; DATE is YYYY-MM-DD
//     (a local day, --until takes it in) or an ISO 8601 time
//   reprint FOLDER SERIAL [--qty N] [--output FILE.pdf|FILE.png]
//     the journal's last request for SERIAL again, answered as print answers
const char* journalUsage();
int runJournal(const QStringList& args);
int runReprint(const QStringList& args);

} // namespace kvl::tools
