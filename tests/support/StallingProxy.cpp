/*
 * Relays TCP connections from a loopback port to a Unix socket and can stop passing data while
 * both sockets stay open. One thread does the relaying in Impl::run(): each round it copies the
 * current settings, polls, moves data, removes closed pairs and accepts at most one new client.
 * The public methods alter the settings through change(), which waits until that thread has taken
 * them up.
 */
#include "tests/support/StallingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace kvl::test
{

struct StallingProxy::Impl {
    // StallAll stalls existing and new pairs alike; StallAt lets a pair run until its client sends
    // the marker.
    enum class Mode { Forward, StallAll, StallAt };
    struct Pair {
        int client = -1;
        int server = -1;
        bool stalled = false;
        // Fixed at the moment the pair stalls; a later change of the setting does not reach it.
        Stall how = Stall::Drop;
    };

    QByteArray socketPath;
    int listener = -1;
    int port = 0;
    std::mutex mutex;
    Mode mode = Mode::Forward;
    Stall how = Stall::Drop;
    QByteArray marker;
    // A change is in force once the proxy's thread has taken it up.
    std::condition_variable taken;
    int changes = 0;
    int changesTaken = 0;
    std::atomic<bool> quit{false};
    std::atomic<int> accepted{0};
    std::vector<Pair> pairs; // the proxy's thread only
    std::thread thread;

    // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return, where SIGPIPE would end the test program.
    static bool writeAll(int fd, const char* data, ssize_t size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    int connectServer() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure is zeroed and its last byte left alone, so the path stays terminated.
        std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }

    static void closePair(Pair& pair)
    {
        ::close(pair.client);
        ::close(pair.server);
        pair.client = pair.server = -1;
    }

    void run()
    {
        std::vector<pollfd> fds;
        char buffer[65536];
        while (!quit.load()) {
            Mode now;
            Stall nowHow;
            QByteArray nowMarker;
            {
                std::lock_guard lock(mutex);
                now = mode;
                nowHow = how;
                nowMarker = marker;
                if (now == Mode::StallAll)
                    for (Pair& pair : pairs)
                        if (!pair.stalled) {
                            pair.stalled = true;
                            pair.how = nowHow;
                        }
                // Set under the same lock as the copies above, so a waiting change() sees its
                // number only when its settings are the ones in use.
                changesTaken = changes;
            }
            taken.notify_all();
            // The order is fixed: the listener at 0, then client and server of pair i at 1 + 2i
            // and 2 + 2i, so pair 3 sits at 7 and 8. The loop below relies on it, so pairs are
            // added and erased only after that loop.
            fds.clear();
            fds.push_back({listener, POLLIN, 0});
            for (const Pair& pair : pairs) {
                // A stalled client is still read under Stall::Swallow; otherwise its bytes stay in
                // the kernel's buffers. A stalled server is not read in either case. poll()
                // reports errors and hang-ups even where no event is asked for.
                const bool readClient = !pair.stalled || pair.how == Stall::Swallow;
                fds.push_back({pair.client, short(readClient ? POLLIN : 0), 0});
                fds.push_back({pair.server, short(pair.stalled ? 0 : POLLIN), 0});
            }
            // The 20 ms limit bounds how long an idle proxy takes to notice a change or the
            // request to quit.
            if (::poll(fds.data(), nfds_t(fds.size()), 20) <= 0)
                continue;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                Pair& pair = pairs[i];
                const short fromClient = fds[1 + 2 * i].revents;
                const short fromServer = fds[2 + 2 * i].revents;
                if (fromClient) {
                    const ssize_t n = ::recv(pair.client, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        closePair(pair);
                        continue;
                    }
                    // The comparison uses a lower-case copy, and the marker has to lie within one
                    // received block. That whole block is held back too, so the server never sees
                    // the statement that carries it.
                    if (!pair.stalled && now == Mode::StallAt &&
                        QByteArray(buffer, n).toLower().contains(nowMarker)) {
                        pair.stalled = true;
                        pair.how = nowHow;
                    }
                    if (pair.stalled) // swallowed: read, acknowledged, never passed on
                        continue;
                    if (!writeAll(pair.server, buffer, n)) {
                        closePair(pair);
                        continue;
                    }
                }
                // Stalled is tested again because the client's data may have stalled this pair a
                // moment ago.
                if (fromServer && pair.server >= 0 && !pair.stalled) {
                    const ssize_t n = ::recv(pair.server, buffer, sizeof buffer, 0);
                    if (n <= 0 || !writeAll(pair.client, buffer, n))
                        closePair(pair);
                }
            }
            std::erase_if(pairs, [](const Pair& pair) { return pair.client < 0; });
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(listener, nullptr, nullptr);
                if (client < 0)
                    continue;
                // Counted before the server is reached, so a client turned away for lack of a
                // server counts as well.
                ++accepted;
                const int server = connectServer();
                if (server < 0) {
                    ::close(client);
                    continue;
                }
                // Under StallAll a new client gets its connection but no data passes, from the
                // first byte on.
                Pair pair{client, server, now == Mode::StallAll, nowHow};
                pairs.push_back(pair);
            }
        }
        for (Pair& pair : pairs)
            closePair(pair);
    }
};

// The port is left at 0 for the system to choose a free one, and getsockname() reads it back. If a
// step fails, port() stays 0 and no thread starts.
StallingProxy::StallingProxy(const QString& unixSocket) : m(std::make_unique<Impl>())
{
    m->socketPath = unixSocket.toLocal8Bit();
    m->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m->listener < 0 || ::bind(m->listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(m->listener, 16) != 0 ||
        ::getsockname(m->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    m->port = ntohs(address.sin_port);
    m->thread = std::thread([this] { m->run(); });
}

StallingProxy::~StallingProxy()
{
    // The thread polls the listener, so it is joined before the descriptor is closed; it closes
    // the pairs itself on its way out.
    m->quit.store(true);
    if (m->thread.joinable())
        m->thread.join();
    if (m->listener >= 0)
        ::close(m->listener);
}

int StallingProxy::port() const
{
    return m->port;
}

namespace
{

// Each change takes a number and waits until the thread has reached it: the fourth change waits
// for changesTaken to be at least 4. The wait releases the mutex, which the thread needs to copy
// the settings. Without a running thread it returns at once.
template <typename Change> void change(StallingProxy::Impl& m, const Change& apply)
{
    std::unique_lock lock(m.mutex);
    apply();
    const int mine = ++m.changes;
    m.taken.wait(lock, [&] { return m.changesTaken >= mine || !m.thread.joinable(); });
}

} // namespace

// Affects pairs not yet stalled and new ones; a stalled pair stays so until it is closed.
void StallingProxy::forward()
{
    change(*m, [&] { m->mode = Impl::Mode::Forward; });
}

void StallingProxy::stall(Stall how)
{
    change(*m, [&] {
        m->mode = Impl::Mode::StallAll;
        m->how = how;
    });
}

void StallingProxy::stallAt(Stall how, const QByteArray& marker)
{
    change(*m, [&] {
        m->mode = Impl::Mode::StallAt;
        m->how = how;
        // Lower case to match the lowered copy that run() searches.
        m->marker = marker.toLower();
    });
}

int StallingProxy::accepted() const
{
    return m->accepted.load();
}

} // namespace kvl::test
