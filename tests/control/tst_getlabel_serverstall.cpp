// A line whose model server stops answering with the connection up, and the connection a
// line keeps between labels, on a real PostgreSQL server behind a proxy on the loopback.

#include "database/ModelStore.h"
#include "modeltools/ModelFile.h"
#include "modeltools/ModelImport.h"
#include "tests/control/KorvelFixture.h"
#include "tests/support/PgCluster.h"
#include "tests/support/RecordingSurface.h"
#include "tests/support/StallingProxy.h"
#include "tests/support/WarningLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <memory>

using namespace kvl;
using namespace kvl::test;

// Lets Stall be a test data column, which is stored in a QVariant. The macro has to stand outside
// any namespace, hence the full name.
Q_DECLARE_METATYPE(kvl::test::StallingProxy::Stall)

namespace
{

// Shared by the stored row and the request, so the two cannot drift apart.
const QString model = QStringLiteral("KM-450M-144H");

struct Label {
    QString answer;
    QStringList codes;
    // Time spent in GetLabel alone, in milliseconds.
    qint64 ms = 0;
};

// A line's control with the codes it raises; the recorder lives as long as the control.
struct Line {
    // Members are built in the order of declaration, so control has to stay declared before the
    // recorder that takes it. Codes raised by setSetPath are recorded too; printLabel clears them.
    explicit Line(const QString& folder) : recorder(control) { control.setSetPath(folder); }
    Korvel control;
    CodeRecorder recorder;
};

// Prints on a control that the caller keeps, so the connection it holds can serve several labels.
// Codes are cleared first and the clock starts just before GetLabel, so the result covers this
// label only.
Label printLabel(Line& line)
{
    Korvel& control = line.control;
    printOnRecording(control);
    line.recorder.codes.clear();
    QString m = model, serial = QStringLiteral("S1"), glass, weight;
    qint16 qty = 1;
    QElapsedTimer t;
    t.start();
    Label l;
    l.answer = control.GetLabel(m, serial, qty, glass, weight);
    l.ms = t.elapsed();
    l.codes = line.recorder.codes;
    return l;
}

// The process's TCP sockets connected to the loopback port.
QList<int> socketsTo(int port)
{
    QList<int> found;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files);
    for (const QString& name : fds) {
        const int fd = name.toInt();
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        // getpeername fails for descriptors that are not connected sockets, which drops files and
        // pipes. The family is checked before the port is read as an IPv4 one, and the port
        // arrives in network byte order. The accepting end of the same connection has the client's
        // port as its peer, so it is not counted.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == port)
            found << fd;
    }
    return found;
}

// Reads an integer option. A failed call gives -1, which none of the checks expects, so it shows
// up as a mismatch.
int socketOption(int fd, int level, int option)
{
    int value = -1;
    socklen_t size = sizeof value;
    if (::getsockopt(fd, level, option, &value, &size) != 0)
        return -1;
    return value;
}

} // namespace

// All tests use one server holding one model. Two of them reach it through the proxy, by the
// service "proxied", to silence the path or inspect a TCP socket; the other two use the cluster's
// own service and tell connections apart by the server's process ids. Each test keeps its own Line
// for several labels or checks, since the connection kept between labels is what is being tested.
class TestGetLabelServerStall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init()
    {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"));
        // Clears a stall left behind by a row that failed halfway. The proxy exists by now because
        // initTestCase runs first.
        m_proxy->forward();
    }
    void silentServerEndsTheLabel_data();
    void silentServerEndsTheLabel();
    void serverSocketCarriesKeepalives();
    void labelsShareOneBackend();
    void serverRestartBetweenLabels();

private:
    // Keeps the folder in m_lines, so the path returned stays valid until the test object is
    // destroyed.
    QString lineFolder(const QString& service)
    {
        m_lines.push_back(std::make_unique<LineFolder>());
        m_lines.back()->writeIni(quietSerialSections() + modelNameTexts() + serverSection(service));
        return m_lines.back()->folder.path();
    }
    // PostgreSQL runs one process per connection, so these ids identify the line's connections.
    // The query's own session is left out, and the fixed order lets two lists be compared
    // directly.
    QStringList lineBackends()
    {
        return m_cluster->adminQuery(
            QStringLiteral("select pid from pg_stat_activity where usename = 'line' and "
                           "pid <> pg_backend_pid() order by pid"));
    }

    // Members are destroyed in reverse order: the folders, then the proxy, then the server behind
    // it.
    std::unique_ptr<PgCluster> m_cluster;
    std::unique_ptr<StallingProxy> m_proxy;
    std::vector<std::unique_ptr<LineFolder>> m_lines;
};

void TestGetLabelServerStall::initTestCase()
{
    // The reason of a stall is looked for in the control's log.
    Korvel::setLogging(true);
    m_cluster = std::make_unique<PgCluster>();
    QVERIFY2(m_cluster->error().isEmpty(), qPrintable(m_cluster->error()));
    const database::ModelStore server = database::ModelStore::service(m_cluster->service());
    modeltools::createModelTable(server);
    modeltools::addModels(server, QStringLiteral("fixture"),
                          {modeltools::SourceModel{1,
                                                   QStringLiteral("row"),
                                                   {model, "450", "41.2", "10.92", "49.5", "11.58",
                                                    "1500", "IEC 61215", "24.5"}}});
    // PostgreSQL names its socket file after the port; port 5432, for example, gives
    // .s.PGSQL.5432. The proxy passes its loopback port on to that file.
    m_proxy = std::make_unique<StallingProxy>(
        QStringLiteral("%1/.s.PGSQL.%2").arg(m_cluster->socketDir()).arg(m_cluster->port()));
    QVERIFY(m_proxy->port() > 0);
    // Goes over TCP, since the socket options checked below do not exist on a local socket. With
    // SSL disabled the client sends its startup message at once, without asking for encryption
    // first.
    m_cluster->addService(QStringLiteral("proxied"),
                          {QStringLiteral("host=127.0.0.1"),
                           QStringLiteral("port=%1").arg(m_proxy->port()),
                           QStringLiteral("dbname=models"), QStringLiteral("user=line"),
                           QStringLiteral("sslmode=disable")});
}

void TestGetLabelServerStall::silentServerEndsTheLabel_data()
{
    QTest::addColumn<StallingProxy::Stall>("stall");
    QTest::newRow("path drops everything") << StallingProxy::Stall::Drop;
    // Here the data sent is acknowledged, so TCP sees a healthy connection and its own timeouts do
    // not help. Only a limit on waiting for the answer can end the label.
    QTest::newRow("proxy acknowledges, never answers") << StallingProxy::Stall::Swallow;
}

// Checks three labels on one control: one that opens the connection, one on the silent path and
// one after it is back.
void TestGetLabelServerStall::silentServerEndsTheLabel()
{
    QFETCH(StallingProxy::Stall, stall);
    WarningLog log;
    Line control(lineFolder(QStringLiteral("proxied")));
    QCOMPARE(printLabel(control).answer, QStringLiteral("OK"));

    // The line's connection is up and idle; the path goes silent before the next label.
    m_proxy->stall(stall);
    const Label stalled = printLabel(control);
    QCOMPARE(stalled.answer, QString());
    QCOMPARE(stalled.codes, QStringList{"16"});
    // It ends near the bound of 5 s, never waiting on the silent connection for good.
    QVERIFY2(stalled.ms >= 4500 && stalled.ms < 10000, qPrintable(QString::number(stalled.ms)));
    qInfo("the label waited %lld ms on the silent server", qint64(stalled.ms));
    const QString reason = QStringLiteral("the model server did not answer within 5 s "
                                          "(127.0.0.1:%1)")
                               .arg(m_proxy->port());
    // A whole logged line has to equal the reason, including the proxy's port.
    QVERIFY2(WarningLog::lines().contains(reason), qPrintable(WarningLog::lines().join('\n')));

    // The path is back: the next label connects afresh and prints.
    m_proxy->forward();
    const Label back = printLabel(control);
    QCOMPARE(back.answer, QStringLiteral("OK"));
    QCOMPARE(back.codes, QStringList{});
}

void TestGetLabelServerStall::serverSocketCarriesKeepalives()
{
    Line control(lineFolder(QStringLiteral("proxied")));
    QCOMPARE(printLabel(control).answer, QStringLiteral("OK"));
    // The kept connection is the line's one socket to the server.
    const QList<int> sockets = socketsTo(m_proxy->port());
    QCOMPARE(sockets.size(), 1);
    const int fd = sockets.first();
    QCOMPARE(socketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    // The first probe goes out after 2 s of silence, further ones 1 s apart, and 2 may go
    // unanswered. These options count in seconds, while TCP_USER_TIMEOUT counts in milliseconds:
    // 5000 is the same 5 s as the limit on the answer.
    QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 2);
    QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 1);
    QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPCNT), 2);
    QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 5000);
}

// Counts relative to the connections already open. The first label adds one; after three more the
// list has to be identical, which proves that the same process served them, not merely the same
// number.
void TestGetLabelServerStall::labelsShareOneBackend()
{
    const QStringList before = lineBackends();
    Line control(lineFolder(m_cluster->service()));
    QCOMPARE(printLabel(control).answer, QStringLiteral("OK"));
    const QStringList afterFirst = lineBackends();
    QCOMPARE(afterFirst.size(), before.size() + 1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(printLabel(control).answer, QStringLiteral("OK"));
    QCOMPARE(lineBackends(), afterFirst);
}

// The first label leaves a connection open, and the server is then restarted without the control
// being told.
void TestGetLabelServerStall::serverRestartBetweenLabels()
{
    Line control(lineFolder(m_cluster->service()));
    QCOMPARE(printLabel(control).answer, QStringLiteral("OK"));
    const QStringList first = lineBackends();

    QVERIFY(m_cluster->stop());
    QVERIFY2(m_cluster->start(), qPrintable(m_cluster->error()));
    // The kept connection ended with the server; that is seen before the look-up is sent, so
    // the label connects afresh and prints.
    const Label after = printLabel(control);
    QCOMPARE(after.answer, QStringLiteral("OK"));
    QCOMPARE(after.codes, QStringList{});
    const QStringList second = lineBackends();
    // The restart ended all earlier sessions, so an absolute count of one is right here. The new
    // id has to differ from those seen before.
    QCOMPARE(second.size(), 1);
    QVERIFY(!first.contains(second.first()));
}

// Supplies main with the application object; the moc file included after it is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestGetLabelServerStall)
#include "tst_getlabel_serverstall.moc"
