#pragma once

#include <QString>

namespace kvl::control
{

// One value of the settings file `file`, read from the file at this moment: there is no
// cache, so a change to the file is seen by the next call. The rules are those of the Windows
// profile-string reader that existing layouts were written for: section and key names are
// compared ignoring ASCII letter case, blanks around names and values are trimmed, one pair
// of quotes around a value is removed, the first matching key of the first matching section
// wins. A file beginning with FF FE is UTF-16LE, a valid UTF-8 file is UTF-8 (BOM skipped),
// any other is CP949. The value is cut after 1023 bytes of the file's encoding without
// splitting a character.
//
// Never fails: a missing, unreadable or empty file, a directory or other non-regular file,
// a missing section or key and an empty value all give "". Damaged content (binary data,
// invalid character sequences) gives a value or "", with U+FFFD for undecodable bytes.
QString GetIniValue(const QString& section, const QString& key, const QString& file);

} // namespace kvl::control
