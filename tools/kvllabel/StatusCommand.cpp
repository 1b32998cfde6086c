#include "StatusCommand.h"

#include "CommandLine.h"
#include "JetCommands.h"
#include "serial/PrinterCheck.h"
#include "serial/QtSerialPort.h"
#include "settings/IniFile.h"

#include "common/ErrorCode.h"
#include "common/FolderFiles.h"
#include "common/OperatorMessage.h"
#include "common/PortDevice.h"
#include "common/PrinterCondition.h"

#include <QFileInfo>

namespace kvl::tools
{
namespace
{

struct StatusCheck {
    QString errCode; // the control's code after the check: conditions, "10", "14" or empty
    serial::CheckEnd end = serial::CheckEnd::SwitchedOff;
    qsizetype replyLength = 0;
    QString reason; // why the check failed or what the printer reports, in words
};

// The control's check on a printer line of its own: the same reads, keys and codes, but the
// caller learns how it ended, since the control prints alike after a fit printer and after
// one that never answered.
StatusCheck checkFolder(const QString& folder)
{
    const QString ini = iniFilePath(folder);
    serial::QtSerialPort port([&ini](int n) {
        return portDevice(n, settings::GetIniValue(portMapSection(), portMapKey(n), ini));
    });
    const serial::KeyReader printerKey = [&ini](const QString& key) {
        return settings::GetIniValue(QStringLiteral("PRINTER"), key, ini);
    };
    StatusCheck check;
    try {
        const serial::PrinterCheckResult result = serial::runPrinterCheckWithEnd(port, printerKey);
        check.errCode = result.conditions;
        check.end = result.end;
        check.replyLength = result.replyLength;
    } catch (const serial::SerialError& e) {
        check.errCode = codeText(e.failure() == serial::SerialFailure::InvalidPort
                                     ? ErrorCode::InvalidPrinterPort
                                     : ErrorCode::CheckFailed);
        check.reason = QStringLiteral("printer status check: %1").arg(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        check.errCode = codeText(ErrorCode::CheckFailed);
        check.reason = QStringLiteral("printer status check: %1").arg(QString::fromUtf8(e.what()));
    }
    if (check.reason.isEmpty() && !check.errCode.isEmpty())
        check.reason = codeMeaning(check.errCode);
    return check;
}

// A printer condition, or one of the codes of a failed check, in words.
QString conditionText(const QString& number)
{
    if (const std::optional<PrinterCondition> condition = conditionFromText(number))
        return conditionWords(*condition);
    const std::optional<ErrorCode> code = errorCodeFromText(number);
    if (code == ErrorCode::CheckFailed)
        return QStringLiteral("status check failed (printer line)");
    if (code == ErrorCode::InvalidPrinterPort)
        return QStringLiteral("status check failed: no such printer port");
    return QStringLiteral("unknown condition ") + number;
}

} // namespace

int runStatus(const QString& folder)
{
    noteJetDatabase(folder);
    if (!QFileInfo::exists(iniFilePath(folder))) {
        err() << "kvllabel: no " << iniFileName() << " in " << folder << "\n";
        return 2;
    }
    const StatusCheck check = checkFolder(folder);
    out() << check.errCode << "\n";
    if (!check.errCode.isEmpty()) {
        out().flush();
        err() << "kvllabel: " << check.errCode << ": " << check.reason << "\n";
        err().flush();
        for (const QString& number : check.errCode.split(QLatin1Char(',')))
            out() << conditionText(number) << "\n";
        return 1;
    }
    switch (check.end) {
    case serial::CheckEnd::SwitchedOff:
        out() << "status check switched off (STATUS_CHK of [PRINTER])\n";
        return 0;
    case serial::CheckEnd::NotAComPort:
        out() << "no status check: PORT of [PRINTER] does not begin with COM\n";
        return 0;
    case serial::CheckEnd::Replied:
        out() << "printer fit to print\n";
        return 0;
    case serial::CheckEnd::NoFullReply:
        break;
    }
    if (check.replyLength == 0)
        out() << "no reply from the printer";
    else
        out() << "a reply of " << check.replyLength << " characters instead of "
              << serial::kReplyLength;
    out() << " (labels are printed without a check)\n";
    return 1;
}

} // namespace kvl::tools
