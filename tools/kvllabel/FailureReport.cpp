#include "FailureReport.h"

#include "CommandLine.h"

#include "control/Korvel.h"

namespace kvl::tools
{

FailureReport::FailureReport(Korvel& control)
{
    QObject::connect(&control, &Korvel::failed, [this](const QString& code, const QString& reason) {
        const QString line = code + QStringLiteral(": ") + reason;
        if (m_lines.contains(line))
            return;
        m_lines << line;
        if (m_quiet)
            return;
        out().flush();
        err() << "kvllabel: " << line << "\n";
        err().flush();
    });
}

} // namespace kvl::tools
