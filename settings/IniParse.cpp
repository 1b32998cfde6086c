#include "settings/IniParse.h"

#include "settings/IniIndex.h"
#include "settings/IniScan.h"

namespace kvl::settings
{

IniEncoding detectIniEncoding(QByteArrayView bytes)
{
    if (scan::startsWithUtf16Bom(bytes))
        return IniEncoding::Utf16Le;
    return bytes.isValidUtf8() ? IniEncoding::Utf8 : IniEncoding::Cp949;
}

QString findIniValue(QByteArrayView bytes, QStringView section, QStringView key)
{
    return IniIndex(bytes.toByteArray(), IniIndex::Scan::OneLookup).value(section, key);
}

} // namespace kvl::settings
