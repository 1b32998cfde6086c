#include "serial/ScannerLine.h"

#include "serial/PortSettings.h"
#include "serial/SerialLog.h"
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
    qCInfo(lineLog).noquote() << "scanner line opened on port" << port.CommPort() << "with"
                              << port.Settings();
}

} // namespace kvl::serial
