#include "serial/ReadPacer.h"

#include "serial/SerialPort.h"

#include <QCoreApplication>

namespace kvl::serial
{

namespace
{

// How far a read may run ahead of or behind its schedule, in slices. Behind: a host that
// was busy for a while is not caught up by reads without waits. Ahead: one wait stays short.
constexpr int kScheduleSlack = 4;

} // namespace

ReadPacer::ReadPacer(SerialPort& port, std::chrono::microseconds slice)
    : m_port(port), m_slice(slice), m_due(Clock::now())
{
}

QString ReadPacer::read()
{
    QCoreApplication::processEvents();

    m_due += m_slice;
    const Clock::time_point now = Clock::now();
    const auto slack = kScheduleSlack * m_slice;
    if (m_due < now - slack)
        m_due = now - slack;
    if (m_due > now + slack)
        m_due = now + slack;
    if (m_due > now && m_port.InBufferCount() == 0)
        m_port.waitForInputFor(std::chrono::duration_cast<std::chrono::microseconds>(m_due - now));
    return m_port.Input();
}

} // namespace kvl::serial
