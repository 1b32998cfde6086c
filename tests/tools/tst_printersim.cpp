// The virtual label printer's network side, spoken to directly: the folder it keeps jobs in,
// and a printer that takes connections and never reads.

#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kvl::test;

namespace
{

// The printer started on a free port; its address line, or "" when it did not start.
QString startPrinter(QProcess& printer, const QStringList& options)
{
    printer.start(binDir() + QStringLiteral("/kvllabel-printer-sim"),
                  QStringList{QStringLiteral("--raw-port"), QStringLiteral("0")} + options);
    QString address;
    for (int line = 0; line < 2 && printer.waitForStarted(10000); ++line) {
        while (!printer.canReadLine() && printer.waitForReadyRead(10000)) {
        }
        address = QString::fromLocal8Bit(printer.readLine()).trimmed();
    }
    return address.startsWith(QStringLiteral("127.0.0.1:")) ? address : QString();
}

// Sends the bytes as one job, as a socket backend does, and closes the connection.
bool sendJob(const QString& address, const QByteArray& bytes)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(address.section(QLatin1Char(':'), 1).toUInt()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool sent = ::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                      ::write(socket, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(socket);
    return sent;
}

// The next line the printer writes, or "" after the time.
QString nextLine(QProcess& printer, int timeoutMs)
{
    if (!printer.canReadLine())
        printer.waitForReadyRead(timeoutMs);
    return QString::fromLocal8Bit(printer.readLine()).trimmed();
}

void stop(QProcess& printer)
{
    printer.terminate();
    if (!printer.waitForFinished(5000))
        printer.kill();
    printer.waitForFinished(5000);
}

// A job in another printer language (EPL2): kept as its bytes all the same.
const QByteArray Job = "\nN\nq812\nA50,50,0,3,1,1,N,\"KM450M2612000123\"\nP3\n";

} // namespace

class TestPrinterSim : public QObject
{
    Q_OBJECT
private slots:
    void missingFolderIsMade();
    void neverReadKeepsNothing();
};

void TestPrinterSim::missingFolderIsMade()
{
    TestFolder base;
    const QString folder = base.file(QStringLiteral("labels/line1"));
    QProcess printer;
    const QString address = startPrinter(printer, {QStringLiteral("--out"), folder});
    QVERIFY2(!address.isEmpty(), printer.readAllStandardError().constData());
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(sendJob(address, Job));
    const QString summary = nextLine(printer, 15000);
    QVERIFY2(summary.startsWith(QStringLiteral("job 1: 0 labels")), qPrintable(summary));
    QCOMPARE(readAll(folder + QStringLiteral("/job-0001.zpl")), Job);
    stop(printer);
}

void TestPrinterSim::neverReadKeepsNothing()
{
    TestFolder folder;
    QProcess printer;
    const QString address = startPrinter(
        printer, {QStringLiteral("--out"), folder.path(), QStringLiteral("--never-read")});
    QVERIFY2(!address.isEmpty(), printer.readAllStandardError().constData());
    // The connection is taken; what is written waits in the system's buffers, unread.
    QVERIFY(sendJob(address, Job));
    QCOMPARE(nextLine(printer, 15000), QStringLiteral("connection 1: held, nothing read"));
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(nextLine(printer, 1000), QString());
    stop(printer);
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(TestPrinterSim)
#include "tst_printersim.moc"
