#pragma once

#include <QString>

namespace kvl::tools
{

// Whether the line in folder keeps its journal of label requests: [Journal] Value=True in its
// info.ini, read by the control's own rules.
bool lineJournalOn(const QString& folder);

// Switches the journal of the line in folder on: sets Value=True in its [Journal] section, or
// adds the section. The file's other bytes stay as they are (its encoding too), and it is
// replaced whole or not at all (a temporary file beside it, renamed). "" when done, else why
// not.
QString switchLineJournalOn(const QString& folder);

} // namespace kvl::tools
