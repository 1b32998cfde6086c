#include "database/ServerWatch.h"

#include <QLoggingCategory>

#include <libpq-fe.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace kvl::database
{

namespace
{

// Silent until the control's log is on, as its other categories are.
Q_LOGGING_CATEGORY(serverLog, "kvl.database.server", QtCriticalMsg)

using Clock = std::chrono::steady_clock;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

} // namespace

struct ServerWatch::State {
    int socket = -1;
    QString where;
    // Written by the thread that uses the connection (from the trace), read by the watcher.
    std::atomic<bool> owed{false};
    std::atomic<qint64> lastMessageMs{0};
    std::atomic<bool> ended{false};
    // Only the using thread parses the trace.
    bool atLineStart = true;
    FILE* trace = nullptr;

    // One line of libpq's trace without timestamps: "F|B <TAB> length <TAB> message ...".
    void traced(const char* line, size_t length)
    {
        if (length < 2 || (line[0] != 'F' && line[0] != 'B') || line[1] != '\t')
            return;
        const char* name = static_cast<const char*>(memchr(line + 2, '\t', length - 2));
        if (!name)
            return;
        ++name;
        const size_t rest = length - size_t(name - line);
        auto is = [&](const char* word) {
            const size_t n = strlen(word);
            return rest >= n && memcmp(name, word, n) == 0 &&
                   (rest == n || name[n] == '\t' || name[n] == '\n');
        };
        lastMessageMs.store(nowMs());
        if (line[0] == 'F')
            owed.store(!is("Terminate"));
        else if (is("ReadyForQuery"))
            owed.store(false);
    }

    // libpq writes the trace line-buffered; a chunk ends at a line end, and a long message may
    // come in several chunks of which only the first starts a line.
    void write(const char* data, size_t size)
    {
        size_t from = 0;
        while (from < size) {
            const char* end = static_cast<const char*>(memchr(data + from, '\n', size - from));
            const size_t to = end ? size_t(end - data) + 1 : size;
            if (atLineStart)
                traced(data + from, to - from);
            atLineStart = end != nullptr;
            from = to;
        }
    }
};

namespace
{

ssize_t writeTrace(void* cookie, const char* data, size_t size)
{
    static_cast<ServerWatch::State*>(cookie)->write(data, size);
    return ssize_t(size);
}

// The one thread of the process that ends connections waiting beyond the bound. It lives as
// long as the process: a connection may be closed from a static destructor.
class Watcher
{
public:
    static Watcher& instance()
    {
        static Watcher* watcher = new Watcher;
        return *watcher;
    }

    void add(const std::shared_ptr<ServerWatch::State>& state)
    {
        std::lock_guard lock(m_mutex);
        m_watched.push_back(state);
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach();
        }
        m_wake.notify_one();
    }

    // Once this returns, the watcher no longer touches the connection's socket.
    void remove(const std::shared_ptr<ServerWatch::State>& state)
    {
        std::lock_guard lock(m_mutex);
        m_watched.erase(std::remove(m_watched.begin(), m_watched.end(), state), m_watched.end());
    }

    QString lastStall()
    {
        std::lock_guard lock(m_mutex);
        return m_lastStall;
    }
    void forgetStall()
    {
        std::lock_guard lock(m_mutex);
        m_lastStall.clear();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_watched.empty())
                m_wake.wait(lock, [this] { return !m_watched.empty(); });
            else
                m_wake.wait_for(lock, std::chrono::milliseconds(250));
            const qint64 now = nowMs();
            for (const auto& state : m_watched) {
                if (state->ended.load() || !state->owed.load())
                    continue;
                if (now - state->lastMessageMs.load() < serverAnswerBound.count())
                    continue;
                state->ended.store(true);
                m_lastStall = stallText(*state);
                // Shutting the socket down wakes the call that waits on it; the descriptor
                // itself stays libpq's until the connection is finished.
                ::shutdown(state->socket, SHUT_RDWR);
                qCWarning(serverLog).noquote() << m_lastStall;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<ServerWatch::State>> m_watched;
    bool m_started = false;
    QString m_lastStall;

public:
    static QString stallText(const ServerWatch::State& state)
    {
        return QStringLiteral("the model server did not answer within %1 s (%2)")
            .arg(serverAnswerBound.count() / 1000)
            .arg(state.where);
    }
};

} // namespace

QString keepaliveOptions()
{
    return QStringLiteral("keepalives=1;keepalives_idle=2;keepalives_interval=1;"
                          "keepalives_count=2;tcp_user_timeout=%1")
        .arg(serverAnswerBound.count());
}

ServerWatch::ServerWatch(void* pgconn) : m_state(std::make_shared<State>()), m_conn(pgconn)
{
    PGconn* conn = static_cast<PGconn*>(pgconn);
    m_state->socket = PQsocket(conn);
    m_state->where = QStringLiteral("%1:%2").arg(QString::fromLocal8Bit(PQhost(conn)),
                                                 QString::fromLocal8Bit(PQport(conn)));
    cookie_io_functions_t io{};
    io.write = writeTrace;
    m_state->trace = fopencookie(m_state.get(), "w", io);
    if (m_state->trace) {
        setvbuf(m_state->trace, nullptr, _IOLBF, 0);
        PQtrace(conn, m_state->trace);
        PQsetTraceFlags(conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    }
    Watcher::instance().add(m_state);
}

ServerWatch::~ServerWatch()
{
    Watcher::instance().remove(m_state);
    if (m_state->trace) {
        PQuntrace(static_cast<PGconn*>(m_conn));
        fclose(m_state->trace);
    }
}

bool ServerWatch::ended() const
{
    return m_state->ended.load();
}

QString ServerWatch::stallReason() const
{
    return ended() ? Watcher::stallText(*m_state) : QString();
}

QString lastServerStall()
{
    return Watcher::instance().lastStall();
}

void forgetServerStall()
{
    Watcher::instance().forgetStall();
}

} // namespace kvl::database
