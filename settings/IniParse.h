#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kvl::settings
{

// Character set of a settings file, chosen from its bytes alone.
enum class IniEncoding {
    Utf8,    // valid UTF-8, with or without the UTF-8 byte order mark
    Utf16Le, // begins with the bytes FF FE
    Cp949,   // every other file: the Korean Windows code page of existing layouts
};

// The encoding of a whole settings file: FF FE gives UTF-16LE, valid UTF-8 gives UTF-8,
// anything else CP949. An empty file is UTF-8.
IniEncoding detectIniEncoding(QByteArrayView bytes);

// The value of key in section of a settings file whose complete content is bytes, by the
// rules of the Windows profile-string reader: names compared ignoring ASCII case, lines and
// names trimmed, one pair of quotes removed, the first key of the first such section wins,
// a NUL ends the value, and the value is cut after 1023 bytes of the file's encoding without
// splitting a character. A missing section or key gives "". Never fails on any input.
QString findIniValue(QByteArrayView bytes, QStringView section, QStringView key);

// Longest value, in bytes of the file's encoding, that findIniValue returns.
inline constexpr qsizetype MaxIniValueBytes = 1023;

} // namespace kvl::settings
