/*
 * Holds a loopback TCP port for a test, either listening or just bound. Port 0 in the bind call
 * lets the system choose, and m_port is set after every step has succeeded.
 */
#include "tests/support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvl::test
{

LoopbackSocket::LoopbackSocket(bool listening)
    : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (listening && ::listen(m_socket, 16) != 0))
        return;
    m_port = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

int LoopbackSocket::takeWaiting()
{
    int taken = 0;
    // The socket is non-blocking, so accept4 fails once the backlog is empty and ends the loop
    // instead of waiting for another connection.
    for (int connection; (connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;
         ++taken)
        ::close(connection);
    return taken;
}

} // namespace kvl::test
