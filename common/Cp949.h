#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace kvl
{

// Text of CP949 bytes (the Korean Windows code page, through glibc iconv). A byte that does
// not start a valid character becomes U+FFFD and decoding goes on with the next byte.
QString decodeCp949(QByteArrayView bytes);

// CP949 bytes of text, or nothing when a character has no CP949 form.
std::optional<QByteArray> encodeCp949(QStringView text);

} // namespace kvl
