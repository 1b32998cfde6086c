#pragma once

#include <QString>

namespace kvl::test
{

// A TCP socket of its own on a free loopback port. Listening, the system completes the
// connections to it in its backlog, and nobody reads or answers them until they are taken;
// not listening, a connection to the port is refused. Port 0 when the socket could not be made.
class LoopbackSocket
{
public:
    explicit LoopbackSocket(bool listening = true);
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int port() const { return m_port; }
    // "127.0.0.1:PORT"
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    int descriptor() const { return m_socket; }
    // Takes and closes the connections waiting now; how many there were.
    int takeWaiting();

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace kvl::test
