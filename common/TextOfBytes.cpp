#include "common/TextOfBytes.h"

#include "common/Cp949.h"

namespace kvl
{

QString textOfBytes(QByteArrayView bytes)
{
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return decodeCp949(bytes);
}

} // namespace kvl
