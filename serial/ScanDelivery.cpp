#include "serial/ScanDelivery.h"

#include "serial/SerialLog.h"
#include "serial/SerialPort.h"

#include <QScopeGuard>

namespace kvl::serial
{

namespace
{

// Length of the whole scans at the start of text; what follows is an unfinished one.
qsizetype wholeScansLength(const QString& text)
{
    qsizetype total = 0;
    for (qsizetype n; (n = completeScanLength(QStringView(text).mid(total).toString())) > 0;)
        total += n;
    return total;
}

} // namespace

ScanDelivery::ScanDelivery(SerialPort& line, Deliver deliver, QObject* parent)
    : QObject(parent), m_line(line), m_deliver(std::move(deliver))
{
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &ScanDelivery::run);
}

void ScanDelivery::notified()
{
    // A running collection reads the line itself.
    if (m_collecting)
        return;
    takeInput();
    run();
}

void ScanDelivery::hold()
{
    ++m_holds;
}

void ScanDelivery::release()
{
    if (m_holds > 0 && --m_holds == 0 && !m_waiting.isEmpty())
        m_next.start();
}

void ScanDelivery::dropUnfinished()
{
    const qsizetype whole = wholeScansLength(m_waiting);
    if (whole < m_waiting.size())
        qCInfo(lineLog) << "scanner line: an unfinished scan of" << m_waiting.size() - whole
                        << "characters dropped with its device";
    m_waiting.truncate(whole);
}

void ScanDelivery::takeInput()
{
    if (!m_line.PortOpen())
        return;
    try {
        m_waiting += m_line.Input();
    } catch (const SerialError&) {
        // The device went away under the read; its loss is reported by the line.
    }
}

bool ScanDelivery::collect()
{
    m_collecting = true;
    const auto done = qScopeGuard([this] { m_collecting = false; });
    try {
        m_waiting = collectScan(m_line, m_waiting, m_wait);
        return true;
    } catch (const SerialError&) {
        return false;
    }
}

void ScanDelivery::run()
{
    if (m_collecting)
        return;
    while (m_holds == 0) {
        qsizetype length = completeScanLength(m_waiting);
        if (length == 0) {
            // A rest inside a handler waits for more data or for the handler's return: a
            // collection there would hold the handler up for its whole wait.
            if (m_waiting.isEmpty() || m_delivering > 0)
                return;
            if (!collect()) {
                dropUnfinished();
                continue;
            }
            if (m_holds > 0)
                return;
            length = completeScanLength(m_waiting);
            // No line end after the whole wait: the scan as far as it got.
            if (length == 0)
                length = m_waiting.size();
        }
        const QString scan = m_waiting.left(length);
        m_waiting.remove(0, length);
        // A whole scan behind this one follows nested if the handler yields, else after it
        // returns.
        if (completeScanLength(m_waiting) > 0)
            m_next.start();
        ++m_delivering;
        const auto delivered = qScopeGuard([this] { --m_delivering; });
        m_deliver(scan);
    }
}

} // namespace kvl::serial
