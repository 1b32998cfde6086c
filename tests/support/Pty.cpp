/*
 * Opens a raw pseudo-terminal pair and plays the device on its master side, from the calling
 * thread or from one worker thread. What goes out passes through sendBytes(), whether it comes
 * from write(), sendPaced() or the responder's loop. Starting a worker first stops and joins the
 * previous one, so at most one runs. The worker uses the master descriptor without a lock, which
 * is why closing comes after that join.
 */
#include "tests/support/Pty.h"

#include <QtGlobal>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

namespace kvl::test
{

Pty::Pty()
{
    char name[256] = {};
    struct termios raw {
    };
    // In a cooked mode the line would echo the device's bytes to the master, where read() would
    // take them for output of the code under test.
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        qFatal("openpty failed: %s", strerror(errno));
    m_slavePath = QString::fromLocal8Bit(name);
    // A sender blocked on a full line could not be stopped.
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Programs the test starts must not hold the device: a child keeping the master open
    // would keep the line up after closeMaster().
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
}

Pty::~Pty()
{
    stop();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

void Pty::write(const QByteArray& bytes)
{
    sendBytes(bytes, Pacing{});
}

// Each character is timed from start, not from the one before, so a late wake-up does not add to
// later ones. At 9600 baud charTime is 1,041,666 ns, and the byte at index 10 is due about 10.4 ms
// after the delay. With baud 0 the whole rest is offered in one write.
void Pty::sendBytes(const QByteArray& bytes, Pacing pacing)
{
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(pacing.delayMs);
    std::this_thread::sleep_until(start);
    const auto charTime = pacing.baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / pacing.baud)
                                          : std::chrono::nanoseconds(0);
    qsizetype done = 0;
    while (done < bytes.size() && !m_stop.load()) {
        qsizetype chunk = bytes.size() - done;
        if (pacing.baud > 0) {
            std::this_thread::sleep_until(start + charTime * done);
            chunk = 1;
        }
        const ssize_t n = ::write(m_master, bytes.constData() + done, static_cast<size_t>(chunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The 50 ms limit brings the loop back to m_stop even if the reader takes nothing.
            if (errno == EAGAIN) {
                // The line's input queue is full until the reader takes some.
                struct pollfd pfd {
                    m_master, POLLOUT, 0
                };
                ::poll(&pfd, 1, 50);
                continue;
            }
            return;
        }
        done += n;
        std::lock_guard lock(m_mutex);
        m_lastSent = Clock::now();
    }
}

QByteArray Pty::read(int timeoutMs)
{
    QByteArray result;
    int wait = timeoutMs;
    for (;;) {
        struct pollfd pfd {
            m_master, POLLIN, 0
        };
        if (::poll(&pfd, 1, wait) <= 0 || !(pfd.revents & POLLIN))
            return result;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return result;
        result.append(buffer, n);
        // Only the first wait lasts timeoutMs; after that a gap of 50 ms ends the result.
        wait = 50;
    }
}

void Pty::sendPaced(const QByteArray& bytes, Pacing pacing)
{
    // Joining comes first: assigning to a std::thread that is still joinable ends the program, and
    // clearing m_stop earlier could keep the old worker going.
    stop();
    m_stop = false;
    m_worker = std::thread([this, bytes, pacing] { sendBytes(bytes, pacing); });
}

void Pty::startResponder(const QByteArray& query, const QByteArray& reply, Pacing pacing)
{
    stop();
    m_stop = false;
    m_worker = std::thread([this, query, reply, pacing] { respondLoop(query, reply, pacing); });
}

// Input is collected across reads, so a query split between two of them is still found. With the
// query "ABC", reading "xAB" and then "CA" gives one reply and leaves "A" for the next round. The
// query must not be empty, as it would match without end.
void Pty::respondLoop(QByteArray query, QByteArray reply, Pacing pacing)
{
    QByteArray received;
    while (!m_stop.load()) {
        struct pollfd pfd {
            m_master, POLLIN, 0
        };
        if (::poll(&pfd, 1, 20) <= 0 || !(pfd.revents & POLLIN))
            continue;
        char buffer[512];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return;
        received.append(buffer, n);
        qsizetype at;
        while ((at = received.indexOf(query)) >= 0) {
            received.remove(0, at + query.size());
            ++m_queries;
            sendBytes(reply, pacing);
        }
    }
}

void Pty::waitSent()
{
    if (m_worker.joinable())
        m_worker.join();
}

void Pty::stop()
{
    m_stop = true;
    waitSent();
}

Pty::Clock::time_point Pty::lastByteSent() const
{
    std::lock_guard lock(m_mutex);
    return m_lastSent;
}

void Pty::closeMaster()
{
    stop();
    if (m_master >= 0)
        ::close(m_master);
    // The -1 keeps the destructor from closing the same number again, which may by then belong to
    // another file.
    m_master = -1;
    // Nothing of the fixture holds the line any more.
    if (m_slave >= 0)
        ::close(m_slave);
    m_slave = -1;
}

} // namespace kvl::test
