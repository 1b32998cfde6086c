#include "serial/ScanText.h"

#include "common/TextOfBytes.h"

namespace kvl::serial
{

QString scanText(const QString& collected)
{
    return kvl::textOfBytes(collected.toLatin1());
}

} // namespace kvl::serial
