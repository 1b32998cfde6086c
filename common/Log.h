#pragma once

#include <QLoggingCategory>

namespace kvl
{

// The control's log: one line per label request on kvl.label, every other code on
// kvl.control, lines opened, lost and reopened on kvl.serial. It is written only once a host or a
// line's settings turn it on (setLogging, [Log] Value=True in info.ini, or QT_LOGGING_RULES such as
// "kvl.*.info=true"); until then every category under "kvl." is silent. Lines go through Qt's
// message handler, on stderr unless the host installs its own.
Q_DECLARE_LOGGING_CATEGORY(labelLog)
// Codes raised outside a label request: SetPath, ADOconn, the model window, a host's ErrEvent.
Q_DECLARE_LOGGING_CATEGORY(controlLog)

// The host's switch, for the whole process.
void setLogging(bool on);
bool loggingOn();
// The switch of a line's settings ([Log] Value of info.ini), read at every SetPath and label
// request; either switch turns the log on.
void setLineLogging(bool on);

} // namespace kvl
