#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace kvl::test
{

// A real pseudo-terminal standing in for a serial device. The code under test opens
// slavePath() as its line; the test plays the device on the master side. The slave starts in
// raw mode and the fixture keeps it open itself, so the device stays usable after the code
// under test closes its port.
class Pty
{
public:
    // How the device sends: at once (baud 0) or one character after the other at a baud rate
    // (10 bit times per character), after a delay.
    struct Pacing {
        int baud = 0;
        int delayMs = 0;
    };
    using Clock = std::chrono::steady_clock;

    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    QString slavePath() const { return m_slavePath; }
    // Non-blocking; -1 after closeMaster().
    int masterFd() const { return m_master; }

    // Sends a few bytes to the line at once, from the calling thread (more than the line
    // holds, some kilobytes, go through sendPaced while the reader runs).
    void write(const QByteArray& bytes);
    // What the code under test sent: waits up to timeoutMs for the first bytes, then takes
    // what follows within a short pause.
    QByteArray read(int timeoutMs);

    // Sends bytes from a thread of the fixture; returns at once. waitSent() joins it.
    void sendPaced(const QByteArray& bytes, Pacing pacing);
    // Answers every query that arrives with the reply, from a thread of the fixture, until
    // stop() or the end of the fixture. Do not call read() meanwhile.
    void startResponder(const QByteArray& query, const QByteArray& reply, Pacing pacing);
    // Joins the sender or stops the responder.
    void waitSent();
    void stop();

    // Queries the responder has seen; time the last byte of sendPaced or of a reply went out.
    int queriesSeen() const { return m_queries.load(); }
    Clock::time_point lastByteSent() const;

    // The device goes away (a USB device pulled out): the master side is closed.
    void closeMaster();

private:
    void sendBytes(const QByteArray& bytes, Pacing pacing);
    void respondLoop(QByteArray query, QByteArray reply, Pacing pacing);

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_queries{0};
    mutable std::mutex m_mutex;
    Clock::time_point m_lastSent;
};

} // namespace kvl::test
