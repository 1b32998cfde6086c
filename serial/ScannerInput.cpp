#include "serial/ScannerInput.h"

#include "serial/ReadPacer.h"

namespace kvl::serial
{

bool isScanComplete(const QString& text)
{
    return completeScanLength(text) > 0;
}

qsizetype completeScanLength(const QString& text)
{
    bool carriageReturn = false;
    bool lineFeed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        carriageReturn = carriageReturn || text[i] == QLatin1Char('\r');
        lineFeed = lineFeed || text[i] == QLatin1Char('\n');
        if (carriageReturn && lineFeed)
            return i + 1;
    }
    return 0;
}

QString collectScan(SerialPort& port, const QString& begun, const ReadWait& wait)
{
    ReadPacer pacer(port, wait.slice);
    QString text = begun;
    for (int count = 1; count <= wait.reads; ++count) {
        text += pacer.read();
        if (isScanComplete(text))
            break;
    }
    return text;
}

} // namespace kvl::serial
