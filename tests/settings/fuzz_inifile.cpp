// libFuzzer target for the settings reader: any file content and any names must give a
// value within the cut, without a NUL, the same from an index of every header, and never a
// fault.
//
// Input: one byte with the section name's length, one with the key's, the two names
// (UTF-8), then the file's bytes.

#include "settings/IniIndex.h"
#include "settings/IniParse.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t sectionLength = data[0] % 16;
    const std::size_t keyLength = data[1] % 16;
    data += 2;
    size -= 2;
    if (size < sectionLength + keyLength)
        return 0;
    const auto* chars = reinterpret_cast<const char*>(data);
    const QString section = QString::fromUtf8(chars, qsizetype(sectionLength));
    const QString key = QString::fromUtf8(chars + sectionLength, qsizetype(keyLength));
    const QByteArrayView file(chars + sectionLength + keyLength,
                              qsizetype(size - sectionLength - keyLength));

    const QString value = kvl::settings::findIniValue(file, section, key);
    // Every character takes at least one byte of the file, so the cut bounds the length.
    if (value.size() > kvl::settings::MaxIniValueBytes || value.contains(QChar(0)))
        std::abort();
    // An index of every header, as kept for an unchanged file, finds the same.
    const kvl::settings::IniIndex whole(file.toByteArray(), kvl::settings::IniIndex::Scan::Whole);
    if (whole.value(section, key) != value)
        std::abort();
    kvl::settings::detectIniEncoding(file);
    return 0;
}
