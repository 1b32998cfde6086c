#include "PrinterSimulator.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

PrinterSimulator::PrinterSimulator(Options options) : m_options(std::move(options)) {}

PrinterSimulator::~PrinterSimulator()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PrinterSimulator::open(QString* error)
{
    char name[256] = {};
    struct termios raw {
    };
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The simulator keeps the line's own side open too, so that a host closing its port
    // does not hang the terminal up between two checks.
    m_slavePath = QString::fromLocal8Bit(name);
    return true;
}

bool PrinterSimulator::sleepFor(long long nanoseconds, const std::atomic<bool>& stop) const
{
    struct timespec left {
    };
    left.tv_sec = static_cast<time_t>(nanoseconds / 1000000000LL);
    left.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    while (::nanosleep(&left, &left) != 0) {
        if (errno != EINTR || stop.load())
            return false;
    }
    return !stop.load();
}

void PrinterSimulator::answer(const std::atomic<bool>& stop)
{
    if (m_options.delayMs > 0 && !sleepFor(m_options.delayMs * 1000000LL, stop))
        return;
    const QByteArray& reply = m_options.reply;
    const long long charTime =
        m_options.paceBaud > 0 ? 10'000'000'000LL / m_options.paceBaud : 0; // 10 bits each
    qsizetype done = 0;
    while (done < reply.size() && !stop.load()) {
        const size_t chunk = charTime > 0 ? 1 : static_cast<size_t>(reply.size() - done);
        const ssize_t n = ::write(m_master, reply.constData() + done, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        done += n;
        if (charTime > 0 && done < reply.size() && !sleepFor(charTime, stop))
            return;
    }
}

void PrinterSimulator::serve(const std::atomic<bool>& stop)
{
    static const QByteArray query("~HS");
    QByteArray received;
    while (!stop.load()) {
        struct pollfd pfd {
            m_master, POLLIN, 0
        };
        const int ready = ::poll(&pfd, 1, 200);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0 || !(pfd.revents & POLLIN))
            continue;
        char buffer[512];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return;
        received.append(buffer, n);
        qsizetype at;
        while ((at = received.indexOf(query)) >= 0) {
            received.remove(0, at + query.size());
            if (!m_options.silent)
                answer(stop);
            if (m_options.once)
                return;
        }
        // Keep only what could still begin a query.
        if (received.size() > query.size())
            received = received.right(query.size() - 1);
    }
}
