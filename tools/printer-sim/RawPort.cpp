#include "RawPort.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace
{

// A job that stalls this long without a byte is taken as complete.
constexpr int IdleMs = 10000;
// Far more than any label job; a stream beyond it is cut rather than filling the memory.
constexpr qsizetype MaxJobBytes = 256 * 1024 * 1024;

int highestJob(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral("^job-(\\d+)\\.zpl$"));
    int highest = 0;
    for (const QString& file : QDir(folder).entryList({QStringLiteral("job-*.zpl")}, QDir::Files)) {
        const QRegularExpressionMatch match = name.match(file);
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    }
    return highest;
}

} // namespace

RawPort::RawPort(QString folder, int dpi) : m_folder(std::move(folder)), m_dpi(dpi)
{
    m_nextJob = highestJob(m_folder) + 1;
}

RawPort::~RawPort()
{
    for (const int connection : m_held)
        ::close(connection);
    if (m_socket >= 0)
        ::close(m_socket);
}

bool RawPort::listen(int port, QString* error)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int on = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 8) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    return true;
}

void RawPort::serve(const std::atomic<bool>& stop,
                    const std::function<void(const QString&)>& report)
{
    while (!stop.load()) {
        pollfd pfd{m_socket, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 200);
        if (ready <= 0)
            continue;
        const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        if (m_neverRead) {
            m_held.push_back(connection);
            report(QStringLiteral("connection %1: held, nothing read").arg(m_held.size()));
            continue;
        }
        const QString summary = receive(connection);
        ::close(connection);
        report(summary);
    }
}

QString RawPort::receive(int connection)
{
    QByteArray job;
    char buffer[65536];
    while (job.size() < MaxJobBytes) {
        pollfd pfd{connection, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, IdleMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        job.append(buffer, n);
    }

    const int number = m_nextJob++;
    const QString stem =
        QStringLiteral("%1/job-%2").arg(m_folder).arg(number, 4, 10, QLatin1Char('0'));
    QFile file(stem + QStringLiteral(".zpl"));
    if (!file.open(QIODevice::WriteOnly) || file.write(job) != job.size())
        return QStringLiteral("job %1: cannot write %2").arg(number).arg(file.fileName());
    file.close();

    const ZplPrintout printout = m_decoder.decode(job);
    QStringList problems = printout.notes;
    for (size_t i = 0; i < printout.labels.size(); ++i) {
        QImage label = printout.labels[i];
        if (m_dpi > 0) {
            const int perMeter = int(std::lround(m_dpi / 0.0254));
            label.setDotsPerMeterX(perMeter);
            label.setDotsPerMeterY(perMeter);
        }
        const QString picture = QStringLiteral("%1-%2.png").arg(stem).arg(i + 1);
        if (!label.save(picture, "PNG"))
            problems.append(QStringLiteral("cannot write %1").arg(picture));
    }

    QString summary = QStringLiteral("job %1: %2 label%3")
                          .arg(number)
                          .arg(printout.labels.size())
                          .arg(printout.labels.size() == 1 ? "" : "s");
    if (!printout.labels.empty()) {
        const QImage& first = printout.labels.front();
        summary += QStringLiteral(", %1 x %2 dots").arg(first.width()).arg(first.height());
        if (m_dpi > 0)
            summary += QStringLiteral(" at %1 dpi (%2 x %3 mm)")
                           .arg(m_dpi)
                           .arg(first.width() * 25.4 / m_dpi, 0, 'f', 1)
                           .arg(first.height() * 25.4 / m_dpi, 0, 'f', 1);
    }
    summary += QStringLiteral(", %1 bytes in %2").arg(job.size()).arg(file.fileName());
    if (!problems.isEmpty())
        summary += QStringLiteral("; ") + problems.join(QStringLiteral("; "));
    return summary;
}
