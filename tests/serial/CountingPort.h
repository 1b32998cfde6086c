/*
 * Puts a counter in front of an owned serial port, so that a test can tell how often the code
 * under test read from it. Calls go down to the wrapped port and its signals come back up through
 * signal-to-signal connections. The count is raised by Input() alone and runs on until it is
 * reset.
 */
#pragma once

#include "serial/SerialPort.h"

#include <memory>

namespace kvl::test
{

// A real port with its reads counted: every member is passed to the wrapped port, and its
// notifications come through.
class CountingPort : public serial::SerialPort
{
    Q_OBJECT
public:
    explicit CountingPort(std::unique_ptr<serial::SerialPort> port) : m_port(std::move(port))
    {
        // The wrapped port is used here and in the calls below without a null check, so the
        // constructor must be given a real one.
        connect(m_port.get(), &serial::SerialPort::OnComm, this, &serial::SerialPort::OnComm);
        connect(m_port.get(), &serial::SerialPort::deviceLost, this,
                &serial::SerialPort::deviceLost);
    }

    int inputs() const { return m_inputs; }
    void resetCount() { m_inputs = 0; }
    // For what the interface does not offer, such as a cast to the concrete port class. Reads made
    // through this reference are not counted.
    serial::SerialPort& port() { return *m_port; }

    bool PortOpen() const override { return m_port->PortOpen(); }
    void setPortOpen(bool open) override { m_port->setPortOpen(open); }
    void setCommPort(qint16 port) override { m_port->setCommPort(port); }
    qint16 CommPort() const override { return m_port->CommPort(); }
    void setSettings(const QString& settings) override { m_port->setSettings(settings); }
    QString Settings() const override { return m_port->Settings(); }
    void setRTSEnable(bool on) override { m_port->setRTSEnable(on); }
    bool RTSEnable() const override { return m_port->RTSEnable(); }
    void setRThreshold(int count) override { m_port->setRThreshold(count); }
    int RThreshold() const override { return m_port->RThreshold(); }
    void setSThreshold(int count) override { m_port->setSThreshold(count); }
    int SThreshold() const override { return m_port->SThreshold(); }
    void setInBufferCount(int count) override { m_port->setInBufferCount(count); }
    int InBufferCount() const override { return m_port->InBufferCount(); }
    void setOutput(const QString& text) override { m_port->setOutput(text); }
    QString Input() override
    {
        // Counted before the read, so a read that throws is counted too.
        ++m_inputs;
        return m_port->Input();
    }
    bool waitForInputFor(std::chrono::microseconds timeout) override
    {
        return m_port->waitForInputFor(timeout);
    }

private:
    std::unique_ptr<serial::SerialPort> m_port;
    int m_inputs = 0;
};

} // namespace kvl::test
