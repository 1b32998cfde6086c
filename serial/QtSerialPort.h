#pragma once

#include "serial/LineSettings.h"
#include "serial/SerialPort.h"

#include <QSerialPort>

namespace kvl::serial
{

// The port component on a system serial line (termios through QSerialPort).
//
// Port n is the device the resolver names for n; the path is made canonical before the
// opening, so one device reached through a symbolic link is still held only once. A
// pseudo-terminal (a simulator or a network bridge) has no modem lines and no parity: the
// request-to-send signal, parity and data bits that it cannot take are left as the terminal
// has them, while any other device reports such a failure. When the device goes away (a USB
// scanner pulled out) the line is closed, deviceLost and OnComm are emitted once; reads then
// fail with PortClosed. The notification of received data is posted to the event loop, so
// that data arriving while a slot of it yields notifies again.
class QtSerialPort : public SerialPort
{
    Q_OBJECT
public:
    explicit QtSerialPort(PortResolver resolver, QObject* parent = nullptr);
    ~QtSerialPort() override;

    bool PortOpen() const override;
    void setPortOpen(bool open) override;
    void setCommPort(qint16 port) override;
    qint16 CommPort() const override;
    void setSettings(const QString& settings) override;
    QString Settings() const override;
    void setRTSEnable(bool on) override;
    bool RTSEnable() const override;
    void setRThreshold(int count) override;
    int RThreshold() const override;
    void setSThreshold(int count) override;
    int SThreshold() const override;
    void setInBufferCount(int count) override;
    int InBufferCount() const override;
    void setOutput(const QString& text) override;
    QString Input() override;
    bool waitForInputFor(std::chrono::microseconds timeout) override;

    // The canonical device path of the open line; empty while closed.
    QString devicePath() const;

private:
    void open();
    void requireOpen() const;
    void applyLine(const LineSettings& line);
    void applyRequestToSend();
    // A setting the device refused: tolerated where a pseudo-terminal cannot have it.
    void settingFailed(const char* what, bool tolerableOnPty);
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);

    PortResolver m_resolver;
    QSerialPort* m_port;
    qint16 m_commPort = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    LineSettings m_line;
    bool m_rtsEnable = false;
    int m_rThreshold = 0;
    int m_sThreshold = 0;
    bool m_pseudoTerminal = false;
    bool m_commPosted = false;
    QString m_devicePath;
};

} // namespace kvl::serial
