#include "serial/PrinterCheck.h"

#include "serial/PortSettings.h"
#include "serial/ReadPacer.h"
#include "serial/SerialLog.h"
#include "serial/SerialPort.h"
#include "serial/ValueError.h"

#include "common/ValueText.h"

namespace kvl::serial
{

QString runPrinterCheck(SerialPort& port, const KeyReader& printerKey, const ReadWait& wait)
{
    return runPrinterCheckWithEnd(port, printerKey, wait).conditions;
}

PrinterCheckResult runPrinterCheckWithEnd(SerialPort& port, const KeyReader& printerKey,
                                          const ReadWait& wait)
{
    const QString statusCheck = printerKey(QStringLiteral("STATUS_CHK"));
    const std::optional<bool> on = toBoolean(statusCheck);
    if (!on)
        throw ValueError(QStringLiteral("STATUS_CHK \"%1\" is not a Boolean").arg(statusCheck));
    if (!*on)
        return {QString(), CheckEnd::SwitchedOff, 0};

    if (!printerKey(QStringLiteral("PORT")).startsWith(QLatin1String("COM")))
        return {QString(), CheckEnd::NotAComPort, 0};

    if (!port.PortOpen()) {
        // Only the port and the line settings: the printer line is read by polling, so it
        // needs no thresholds and no request to send.
        port.setCommPort(portNumberFromSetting(printerKey(QStringLiteral("PORT"))));
        port.setSettings(lineSettingsFromKeys(printerKey));
        port.setPortOpen(true);
        qCInfo(lineLog).noquote() << "printer line opened on port" << port.CommPort() << "with"
                                  << port.Settings();
    }

    port.setInBufferCount(0);
    port.setOutput(QStringLiteral("~HS"));

    ReadPacer pacer(port, wait.slice);
    QString reply;
    int count = 0;
    do {
        reply += pacer.read();
        ++count;
    } while (count < wait.reads && reply.size() < kReplyLength);

    // No answer, part of one, or more than one: not reported.
    if (reply.size() != kReplyLength)
        return {QString(), CheckEnd::NoFullReply, reply.size()};
    return {evaluateStatus(normaliseStatusReply(reply), printerKey), CheckEnd::Replied,
            reply.size()};
}

} // namespace kvl::serial
