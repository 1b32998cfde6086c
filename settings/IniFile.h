#pragma once

#include <QString>
#include <QtGlobal>

namespace kvl::settings
{

// Largest settings file that is read: 16 MB. A larger file reads as if it were missing, so
// that a damaged or sparse file cannot make one read cost its whole size in memory.
inline constexpr qint64 MaxIniFileBytes = 16 * 1024 * 1024;

// One value of the settings file `file`, exactly as the file is at this moment: every call
// looks at the file (one stat), and a change to it is seen by the next call. The file's
// bytes and the places of its sections are kept only while device, inode, size and the
// times of the last write and last change (to the nanosecond) stay the same; a file changed
// within the last 2 s, one larger than 1 MB, and every file on a file system without
// nanosecond time stamps, is read again at every call. No value is kept.
//
// The rules are those of the Windows profile-string reader that existing layouts were
// written for: section and key names are compared ignoring ASCII letter case, blanks around
// names and values are trimmed, one pair of quotes around a value is removed, the first
// matching key of the first matching section wins. A file beginning with FF FE is UTF-16LE,
// a valid UTF-8 file is UTF-8 (BOM skipped), any other is CP949. The value is cut after 1023
// bytes of the file's encoding without splitting a character.
//
// Never fails: a missing, unreadable or empty file, one larger than MaxIniFileBytes, a
// directory or other non-regular file, a missing section or key and an empty value all give
// "". Damaged content (binary data, invalid character sequences) gives a value or "", with
// U+FFFD for undecodable bytes. Safe to call from several threads.
QString GetIniValue(const QString& section, const QString& key, const QString& file);

// True when file is a settings file that GetIniValue reads values from: a regular file (a
// symbolic link is followed) of at most MaxIniFileBytes. A caller that needs the file treats
// every other one as missing.
bool isSettingsFile(const QString& file);

// How often this process has read the bytes of a settings file: for tests and diagnostics.
qint64 iniFileReads();
// Drops every kept file, so that the next read of each looks at its bytes again.
void forgetSettingsFiles();

} // namespace kvl::settings

// The name under which hosts of the first release read a setting.
namespace kvl::control
{
using settings::GetIniValue;
} // namespace kvl::control
