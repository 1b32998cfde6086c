#pragma once

#include <QString>

namespace kvl::control
{

// One value of a settings file, read from the file at this moment (no cache), following the
// rules of the Windows profile-string reader that existing layouts were written for. A
// missing file, section or key gives "". The value is cut after 1023 bytes of the file's
// encoding without splitting a character.
QString GetIniValue(const QString& section, const QString& key, const QString& file);

} // namespace kvl::control
