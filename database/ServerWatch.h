#pragma once

#include <QString>

#include <chrono>
#include <memory>

namespace kvl::database
{

// How long an open server connection may owe an answer before the client ends it. The
// server cuts its own statements at statementTimeoutMs, so a server that still answers always
// does so well within this; only a silent path or a middlebox that swallows the data waits
// this long.
constexpr std::chrono::milliseconds serverAnswerBound{5000};

// The TCP keepalive and retransmission options of every server connection (libpq's
// connection options, separated by ";"): an idle path that drops packets is found dead after
// 2 s and two unanswered probes a second apart, and data left unacknowledged for the answer
// bound ends the connection. A middlebox whose own TCP stack acknowledges everything passes
// both; ServerWatch ends that one.
QString keepaliveOptions();

// Watches one open libpq connection (its PGconn*) for an answer it has waited on for longer
// than serverAnswerBound, with no message from the server meanwhile, and then shuts its
// socket down, so that the call blocked on it returns with a failure at once. What is owed is
// read from libpq's own protocol trace of the connection: a message sent opens a wait, the
// server's "ready for query" closes it. Watching costs no thread per connection: one thread of
// the process looks at all watched connections four times a second.
class ServerWatch
{
public:
    explicit ServerWatch(void* pgconn);
    // Stops watching and removes the trace; the connection itself stays as it is.
    ~ServerWatch();
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // Whether the bound ended the connection.
    bool ended() const;
    // "the model server did not answer within 5 s (HOST:PORT)" once ended, else "".
    QString stallReason() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    void* m_conn;
};

// The reason of the latest connection of this process that the bound ended, or "".
QString lastServerStall();
void forgetServerStall();

} // namespace kvl::database
