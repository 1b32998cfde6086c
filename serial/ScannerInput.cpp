#include "ScannerInput.h"

#include "ReadPacer.h"

namespace kvl::serial
{

bool isScanComplete(const QString& text)
{
    return text.contains(QLatin1Char('\r')) && text.contains(QLatin1Char('\n'));
}

QString collectScan(SerialPort& port)
{
    ReadPacer pacer(port, kScanReadSlice);
    QString text;
    for (int count = 1; count <= kScanReads; ++count) {
        text += pacer.read();
        if (isScanComplete(text))
            break;
    }
    return text;
}

} // namespace kvl::serial
