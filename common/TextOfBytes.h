#pragma once

#include <QByteArrayView>
#include <QString>

namespace kvl
{

// The text of bytes that a line device sent, decoded as the settings reader decodes files:
// as UTF-8 when the bytes are valid UTF-8 (plain ASCII included), else as CP949, the Korean
// Windows code page, with U+FFFD for a byte that starts no character.
QString textOfBytes(QByteArrayView bytes);

} // namespace kvl
