#include "serial/QtSerialPort.h"

#include "common/PortDevice.h"

#include <QFileInfo>

#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <climits>

namespace kvl::serial
{

namespace
{

// Unix98 pseudo-terminal slaves (/dev/pts/N) have these device major numbers.
bool isPseudoTerminalDevice(const struct stat& st)
{
    const unsigned int major = ::major(st.st_rdev);
    return major >= 136 && major <= 143;
}

} // namespace

QtSerialPort::QtSerialPort(PortResolver resolver, QObject* parent)
    : SerialPort(parent), m_resolver(std::move(resolver)), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &QtSerialPort::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &QtSerialPort::onErrorOccurred);
}

QtSerialPort::~QtSerialPort()
{
    // Closing here, while the object is whole, keeps errorOccurred away from a half-destroyed
    // port.
    if (m_port->isOpen())
        m_port->close();
}

bool QtSerialPort::PortOpen() const
{
    return m_port->isOpen();
}

void QtSerialPort::setPortOpen(bool open)
{
    if (open) {
        this->open();
    } else if (m_port->isOpen()) {
        m_port->close();
        m_pseudoTerminal = false;
    }
}

void QtSerialPort::open()
{
    if (m_port->isOpen())
        throw SerialError(SerialFailure::PortInUse, QStringLiteral("port already open"));
    if (m_commPort < 1 || m_commPort > 255)
        throw SerialError(SerialFailure::InvalidPort,
                          QStringLiteral("invalid port number %1").arg(m_commPort));

    const QString named = m_resolver ? m_resolver(m_commPort) : portDevice(m_commPort, QString());
    // The lock is taken per path name: the canonical path makes a device reached through a
    // link the same line.
    const QString path = named.isEmpty() ? QString() : QFileInfo(named).canonicalFilePath();
    if (path.isEmpty())
        throw SerialError(SerialFailure::InvalidPort,
                          QStringLiteral("no device %1 for port %2").arg(named).arg(m_commPort));
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw SerialError(SerialFailure::InvalidPort, QStringLiteral("no device %1").arg(path));
    if (!S_ISCHR(st.st_mode))
        throw SerialError(SerialFailure::NotATty, QStringLiteral("%1 is no serial line").arg(path));
    if (m_line.dataBits < 5)
        throw SerialError(
            SerialFailure::BadSettings,
            QStringLiteral("%1 data bits cannot be set on this system").arg(m_line.dataBits));

    // The line is configured as part of the opening; a pseudo-terminal silently keeps 8 data
    // bits without parity there.
    m_port->setPortName(path);
    m_port->setBaudRate(m_line.baudRate);
    m_port->setDataBits(static_cast<QSerialPort::DataBits>(m_line.dataBits));
    m_port->setParity(m_line.parity);
    m_port->setStopBits(m_line.stopBits);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = m_port->error();
        const QString reason =
            QStringLiteral("cannot open %1: %2").arg(path, m_port->errorString());
        m_port->clearError();
        switch (error) {
        case QSerialPort::DeviceNotFoundError:
            throw SerialError(SerialFailure::InvalidPort, reason);
        case QSerialPort::PermissionError:
            throw SerialError(SerialFailure::PortInUse, reason);
        case QSerialPort::UnsupportedOperationError:
            throw SerialError(SerialFailure::NotATty, reason);
        default:
            throw SerialError(SerialFailure::IoError, reason);
        }
    }
    m_pseudoTerminal = isPseudoTerminalDevice(st);
    m_devicePath = path;
    try {
        applyRequestToSend();
    } catch (...) {
        m_port->close();
        throw;
    }
}

void QtSerialPort::requireOpen() const
{
    if (!m_port->isOpen())
        throw SerialError(SerialFailure::PortClosed, QStringLiteral("port is not open"));
}

void QtSerialPort::settingFailed(const char* what, bool tolerableOnPty)
{
    const QSerialPort::SerialPortError error = m_port->error();
    const QString reason = m_port->errorString();
    m_port->clearError();
    if (tolerableOnPty && m_pseudoTerminal && error == QSerialPort::UnsupportedOperationError)
        return;
    throw SerialError(SerialFailure::BadSettings,
                      QStringLiteral("cannot set %1: %2").arg(QLatin1String(what), reason));
}

void QtSerialPort::applyLine(const LineSettings& line)
{
    if (line.dataBits < 5)
        throw SerialError(
            SerialFailure::BadSettings,
            QStringLiteral("%1 data bits cannot be set on this system").arg(line.dataBits));
    if (!m_port->setBaudRate(line.baudRate))
        settingFailed("the baud rate", false);
    if (!m_port->setDataBits(static_cast<QSerialPort::DataBits>(line.dataBits)))
        settingFailed("the data bits", true);
    if (!m_port->setParity(line.parity))
        settingFailed("the parity", true);
    if (!m_port->setStopBits(line.stopBits))
        settingFailed("the stop bits", false);
}

void QtSerialPort::applyRequestToSend()
{
    if (m_rtsEnable && !m_port->setRequestToSend(true))
        settingFailed("request to send", true);
}

void QtSerialPort::setCommPort(qint16 port)
{
    if (m_port->isOpen())
        throw SerialError(SerialFailure::PortAlreadyOpen,
                          QStringLiteral("port number cannot change while the port is open"));
    if (port < 1 || port > 255)
        throw SerialError(SerialFailure::InvalidPort,
                          QStringLiteral("invalid port number %1").arg(port));
    m_commPort = port;
}

qint16 QtSerialPort::CommPort() const
{
    return m_commPort;
}

void QtSerialPort::setSettings(const QString& settings)
{
    const std::optional<LineSettings> line = parseLineSettings(settings);
    if (!line)
        throw SerialError(SerialFailure::BadSettings,
                          QStringLiteral("invalid line settings \"%1\"").arg(settings));
    if (m_port->isOpen())
        applyLine(*line);
    m_settings = settings;
    m_line = *line;
}

QString QtSerialPort::Settings() const
{
    return m_settings;
}

void QtSerialPort::setRTSEnable(bool on)
{
    m_rtsEnable = on;
    if (!m_port->isOpen())
        return;
    if (!m_port->setRequestToSend(on))
        settingFailed("request to send", true);
}

bool QtSerialPort::RTSEnable() const
{
    return m_rtsEnable;
}

void QtSerialPort::setRThreshold(int count)
{
    if (count < 0)
        throw SerialError(SerialFailure::InvalidValue, QStringLiteral("negative threshold"));
    m_rThreshold = count;
}

int QtSerialPort::RThreshold() const
{
    return m_rThreshold;
}

void QtSerialPort::setSThreshold(int count)
{
    if (count < 0)
        throw SerialError(SerialFailure::InvalidValue, QStringLiteral("negative threshold"));
    m_sThreshold = count;
}

int QtSerialPort::SThreshold() const
{
    return m_sThreshold;
}

void QtSerialPort::setInBufferCount(int count)
{
    if (count != 0)
        throw SerialError(SerialFailure::InvalidValue,
                          QStringLiteral("the receive buffer can only be emptied"));
    requireOpen();
    // Empties both what the port object holds and what the system holds for the line.
    if (!m_port->clear(QSerialPort::Input)) {
        const QString reason = m_port->errorString();
        m_port->clearError();
        throw SerialError(SerialFailure::IoError,
                          QStringLiteral("cannot empty the receive buffer: %1").arg(reason));
    }
}

int QtSerialPort::InBufferCount() const
{
    requireOpen();
    return static_cast<int>(qMin<qint64>(m_port->bytesAvailable(), INT_MAX));
}

void QtSerialPort::setOutput(const QString& text)
{
    requireOpen();
    const QByteArray bytes = text.toLatin1();
    m_port->clearError();
    if (m_port->write(bytes) != bytes.size() || m_port->error() == QSerialPort::WriteError) {
        const QString reason = m_port->errorString();
        m_port->clearError();
        throw SerialError(SerialFailure::IoError, QStringLiteral("cannot write: %1").arg(reason));
    }
    // Hand the bytes to the system now rather than at the next turn of the event loop.
    m_port->flush();
    if (m_port->isOpen() && m_port->error() == QSerialPort::WriteError) {
        const QString reason = m_port->errorString();
        m_port->clearError();
        throw SerialError(SerialFailure::IoError, QStringLiteral("cannot write: %1").arg(reason));
    }
}

QString QtSerialPort::Input()
{
    requireOpen();
    // One character per byte, NUL included.
    return QString::fromLatin1(m_port->readAll());
}

bool QtSerialPort::waitForInputFor(std::chrono::microseconds timeout)
{
    if (!m_port->isOpen())
        return false;
    if (m_port->bytesAvailable() > 0)
        return true;
    const auto us = std::max<std::chrono::microseconds::rep>(timeout.count(), 0);
    struct timespec ts {
    };
    ts.tv_sec = static_cast<time_t>(us / 1000000);
    ts.tv_nsec = static_cast<long>((us % 1000000) * 1000);
    struct pollfd pfd {
    };
    pfd.fd = static_cast<int>(m_port->handle());
    pfd.events = POLLIN;
    // ppoll, unlike the millisecond waits of the port object, can wait a fraction of a
    // millisecond.
    const int ready = ::ppoll(&pfd, 1, &ts, nullptr);
    if (ready <= 0)
        return false;
    // Let the port object take the bytes (or notice that the device has gone).
    m_port->waitForReadyRead(0);
    return m_port->isOpen() && m_port->bytesAvailable() > 0;
}

QString QtSerialPort::devicePath() const
{
    return m_port->isOpen() ? m_devicePath : QString();
}

void QtSerialPort::onReadyRead()
{
    // The port object does not signal new data again while a slot of its own signal runs; a
    // slot of OnComm may yield for a long time (a host's handler waiting for the next scan).
    if (m_rThreshold <= 0 || m_commPosted)
        return;
    m_commPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_commPosted = false;
            if (m_port->isOpen())
                emit OnComm();
        },
        Qt::QueuedConnection);
}

void QtSerialPort::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!m_port->isOpen())
        return;
    // The device went away. Left open, the port object would report the failed read over and
    // over; closed, the handler's next read fails and ends its run. The port object's own
    // error text is stale here.
    const QString reason =
        QStringLiteral("the device %1 failed or went away (%2)")
            .arg(m_devicePath, error == QSerialPort::ReadError ? QStringLiteral("read error")
                                                               : QStringLiteral("device removed"));
    m_port->close();
    m_pseudoTerminal = false;
    emit deviceLost(reason);
    emit OnComm();
}

} // namespace kvl::serial
