#pragma once

#include "common/Export.h"

#include <QString>

namespace kvl
{

// The operator's message for a code while the maintenance window is open, or "" when the code
// has none. The code is compared as exact text; folder is the control's settings folder. On a
// line that keeps its models on a server, service is that server's service name: message 15
// then names the service at its head, since such a line uses no file.
KVLLABEL_EXPORT QString operatorMessage(const QString& code, const QString& folder,
                                        const QString& service = QString());

// What a code means in words, for a code raised without a reason of its own (a host's
// ErrEvent): "the model database could not be opened or queried", the printer conditions of
// a condition list ("paper out, ribbon out"); "" for a text that is no code.
KVLLABEL_EXPORT QString codeMeaning(const QString& code);

} // namespace kvl
