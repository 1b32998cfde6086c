#include "serial/ScannerLine.h"

#include "serial/PortSettings.h"
#include "serial/SerialPort.h"

namespace kvl::serial
{

void openScannerLine(SerialPort& port, const KeyReader& scannerKey)
{
    port.setCommPort(portNumberFromSetting(scannerKey(QStringLiteral("PORT"))));
    port.setSettings(lineSettingsFromKeys(scannerKey));
    port.setRTSEnable(true);
    port.setRThreshold(1);
    port.setSThreshold(1);
    port.setPortOpen(true);
}

} // namespace kvl::serial
