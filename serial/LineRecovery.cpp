#include "serial/LineRecovery.h"

#include "serial/SerialLog.h"
#include "serial/SerialPort.h"

namespace kvl::serial
{

LineRecovery::LineRecovery(SerialPort& line, QString name, std::function<bool()> stillNamed,
                           QObject* parent)
    : QObject(parent), m_line(line), m_name(std::move(name)), m_stillNamed(std::move(stillNamed))
{
    m_timer.setInterval(kRetryInterval);
    connect(&m_timer, &QTimer::timeout, this, &LineRecovery::attempt);
}

void LineRecovery::start()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void LineRecovery::attempt()
{
    if (m_line.PortOpen()) {
        // Opened meanwhile (a new folder put by the host).
        m_timer.stop();
        return;
    }
    // Settings being saved or changed: no try now, the next one reads them again.
    if (m_stillNamed && !m_stillNamed())
        return;
    try {
        m_line.setPortOpen(true);
    } catch (const SerialError&) {
        return;
    }
    m_timer.stop();
    qCInfo(lineLog).noquote() << m_name << "reopened on port" << m_line.CommPort() << "with"
                              << m_line.Settings();
    emit reopened();
}

} // namespace kvl::serial
