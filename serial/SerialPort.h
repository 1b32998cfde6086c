#pragma once

#include "common/Export.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace kvl::serial
{

// Failure numbers of the port component. Only InvalidPort is told apart by its callers.
enum class SerialFailure : int {
    InvalidValue = 380,     // a property value the component does not take (InBufferCount 5)
    PortAlreadyOpen = 8000, // CommPort set while the line is open
    InvalidPort = 8002,     // no such device, or a port number outside 1..255
    PortInUse = 8005,       // another process (or port object) holds the device
    NotATty = 8010,         // the device exists but is not a serial line
    BadSettings = 8015,     // a line-settings text the component cannot take
    IoError = 8020,         // writing or reading failed
    PortClosed = 8018,      // operation that needs an open line
};

class KVLLABEL_EXPORT SerialError : public std::runtime_error
{
public:
    SerialError(SerialFailure failure, const QString& what)
        : std::runtime_error(what.toStdString()), m_failure(failure)
    {
    }
    SerialFailure failure() const { return m_failure; }
    int number() const { return static_cast<int>(m_failure); }

private:
    SerialFailure m_failure;
};

// Maps a port number (COMn) to a device path. The control reads key "COMn" of section
// "PortMap" of info.ini; without it, COMn is /dev/ttyS(n-1).
using PortResolver = std::function<QString(int portNumber)>;

// The serial-port component as the control drives it. Setters that fail throw SerialError.
class KVLLABEL_EXPORT SerialPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialPort() override = default;

    virtual bool PortOpen() const = 0;
    // Opening uses the current CommPort and Settings. Fails with InvalidPort for a number or
    // device that does not exist, PortInUse when the line is held elsewhere or already open
    // here, NotATty for a device that is no serial line, BadSettings for settings the line
    // cannot take. Closing a closed line does nothing.
    virtual void setPortOpen(bool open) = 0;
    // 1..255; other numbers fail with InvalidPort, and so does a change while the line is open
    // (PortAlreadyOpen).
    virtual void setCommPort(qint16 port) = 0;
    virtual qint16 CommPort() const = 0;
    // "baud,parity,databits,stopbits" such as "9600,N,8,1"; checked when set (BadSettings).
    virtual void setSettings(const QString& settings) = 0;
    virtual QString Settings() const = 0;
    virtual void setRTSEnable(bool on) = 0;
    virtual bool RTSEnable() const = 0;
    // 0: no notification for received characters; 1 or more: OnComm when data arrives.
    virtual void setRThreshold(int count) = 0;
    virtual int RThreshold() const = 0;
    virtual void setSThreshold(int count) = 0;
    virtual int SThreshold() const = 0;
    // Only 0 is meaningful: discards what is waiting in the receive buffer.
    virtual void setInBufferCount(int count) = 0;
    virtual int InBufferCount() const = 0;
    virtual void setOutput(const QString& text) = 0;
    // Waiting characters in arrival order, removed from the buffer; empty when none. Each
    // byte of the line is one character U+0000..U+00FF, so the bytes are exactly the text's
    // Latin-1 form. Never blocks. Fails with PortClosed on a closed line.
    virtual QString Input() = 0;
    // Waits at most the given time for data to arrive, without using the processor; true
    // when some is waiting. Returns false at once on a closed line.
    virtual bool waitForInputFor(std::chrono::microseconds timeout) = 0;
    bool waitForInput(int msecs) { return waitForInputFor(std::chrono::milliseconds(msecs)); }

signals:
    // Something happened on the line (data arrived, or the device went away). Delivered from
    // the event loop, also while a slot of it yields to the event loop.
    void OnComm();
    // The line's device failed or went away; the line has been closed. Emitted once per loss,
    // before the OnComm of that loss.
    void deviceLost(const QString& reason);
};

} // namespace kvl::serial
