#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace kvl::test
{

// A TCP port on the loopback that passes every connection on to a server's Unix socket until
// told to stall, as a network path or a middlebox between a line and its server would:
//   Drop     it stops reading and writing, as a path that loses every packet;
//   Swallow  it keeps reading (so the client's data is acknowledged) and never answers, as a
//            pooler or middlebox that hangs with the session up.
// The proxy works in a thread of its own, so it goes on while the test's thread waits on it.
class StallingProxy
{
public:
    enum class Stall { Drop, Swallow };

    explicit StallingProxy(const QString& unixSocket);
    ~StallingProxy();
    StallingProxy(const StallingProxy&) = delete;
    StallingProxy& operator=(const StallingProxy&) = delete;

    int port() const;
    // Connections that have not stalled, and new ones, pass everything from now on; one that
    // stalled stays so until it is closed.
    void forward();
    // Every open connection stalls now, and every new one at once.
    void stall(Stall how);
    // Each connection, open or new, stalls at the first data from the client that holds marker
    // (compared without regard to ASCII case); until then it passes everything.
    void stallAt(Stall how, const QByteArray& marker);
    // Connections accepted so far.
    int accepted() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};

} // namespace kvl::test
