#include "common/TextOfBytes.h"

#include "common/Cp949.h"
#include "common/Utf8Check.h"

namespace kvl::control
{

QString textOfBytes(QByteArrayView bytes)
{
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decodeCp949(bytes);
}

} // namespace kvl::control
