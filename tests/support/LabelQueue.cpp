/*
 * Builds a print path from a CUPS queue to a simulated label printer, with the lpadmin, lpstat and
 * lpinfo commands. The constructor starts the printer first, since its port goes into the queue's
 * device address, and then adds the queue; a failing step leaves its reason in m_problem and ends
 * the setup. The simulator announces jobs on its standard output, and nextJob turns such a line
 * into the files found in m_folder. The destructor removes the queue before it stops the printer.
 */
#include "tests/support/LabelQueue.h"
#include "tests/support/CommandRun.h"

#include "tests/support/TestFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace kvl::test
{

namespace
{

using Run = CommandRun;

Run run(const QString& program, const QStringList& arguments)
{
    return runCommand(program, arguments);
}

// Gives names such as kvltest-4711-1-203: the process ID lets removeStaleQueues tell whether the
// owner still lives, and the counter keeps the queues of one process apart.
QString uniqueName(int dpi)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("kvltest-%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(dpi);
}

// Queues that a test program which died half-way left behind: their process is gone.
void removeStaleQueues()
{
    static const QRegularExpression ours(QStringLiteral("^kvl(?:test|bench)-(\\d+)(?:-|$)"));
    const QStringList lines =
        run(QStringLiteral("lpstat"), {QStringLiteral("-v")}).output.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString name = line.section(QLatin1Char(' '), 2, 2).remove(QLatin1Char(':'));
        const QRegularExpressionMatch match = ours.match(name);
        if (match.hasMatch() && !QDir(QStringLiteral("/proc/") + match.captured(1)).exists())
            run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
    }
}

// A loopback port on which nothing listens now, as the system hands them out.
int freePort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The address still has port 0 here, which makes the system choose one; getsockname reads the
    // choice back. A failure leaves port at 0, which callers take as an error.
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

} // namespace

bool LabelQueue::schedulerRunning()
{
    return run(QStringLiteral("lpstat"), {QStringLiteral("-r")})
        .output.contains(QStringLiteral("scheduler is running"));
}

QString LabelQueue::zplModel()
{
    // The scheduler's drivers do not change while a test program runs: asked once.
    static const QString model = [] {
        const QStringList lines =
            run(QStringLiteral("lpinfo"), {QStringLiteral("-m")}).output.split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            // The first word of a matching line is the model name that lpadmin -m takes; the rest
            // is its description.
            if (line.contains(QStringLiteral("ZPL"), Qt::CaseInsensitive))
                return line.section(QLatin1Char(' '), 0, 0);
        }
        return QString();
    }();
    return model;
}

bool LabelQueue::available()
{
    return schedulerRunning() && !zplModel().isEmpty();
}

LabelQueue::LabelQueue(Driver driver, int dpi, const QString& pageSize,
                       const QStringList& printerOptions)
    : LabelQueue(driver, dpi, pageSize, Printer::Reading, printerOptions)
{
}

LabelQueue::LabelQueue(Driver driver, int dpi, const QString& pageSize, Printer printer,
                       const QStringList& printerOptions)
    : m_dpi(dpi)
{
    if (!m_folder.isValid()) {
        m_problem = QStringLiteral("no temporary folder");
        return;
    }
    // Once per process is enough: later queues of this process carry a living process ID and would
    // be passed over anyway.
    static std::once_flag cleaned;
    std::call_once(cleaned, removeStaleQueues);
    if (printer == Printer::Absent) {
        // Nothing is started on this port, but startPrinter can later bring a printer up on it
        // without changing the queue.
        m_port = freePort();
        if (m_port == 0) {
            m_problem = QStringLiteral("no free port on the loopback");
            return;
        }
    } else {
        m_problem = runPrinter(0, printer == Printer::NeverReads
                                      ? printerOptions + QStringList{"--never-read"}
                                      : printerOptions);
        if (!m_problem.isEmpty())
            return;
    }
    const QString address = QStringLiteral("127.0.0.1:%1").arg(m_port);

    // The place of -E matters: after -p it enables the queue and lets it accept jobs, while before
    // it lpadmin would take it as a request for encryption.
    QStringList arguments = {QStringLiteral("-p"), uniqueName(dpi), QStringLiteral("-E"),
                             QStringLiteral("-v"), QStringLiteral("socket://") + address};
    if (driver == Driver::Zpl) {
        const QString model = zplModel();
        if (model.isEmpty()) {
            m_problem = QStringLiteral("the scheduler has no ZPL driver (lpinfo -m)");
            return;
        }
        arguments << QStringLiteral("-m") << model << QStringLiteral("-o")
                  << QStringLiteral("PageSize=") + pageSize << QStringLiteral("-o")
                  << QStringLiteral("Resolution=%1dpi").arg(dpi);
    } else if (driver != Driver::Raw) {
        // The scheduler's own sample drivers, by their fixed names.
        const QString model =
            driver == Driver::Epl2   ? QStringLiteral("drv:///sample.drv/zebraep2.ppd")
            : driver == Driver::Epl1 ? QStringLiteral("drv:///sample.drv/zebraep1.ppd")
                                     : QStringLiteral("drv:///sample.drv/generic.ppd");
        arguments << QStringLiteral("-m") << model;
        if (!pageSize.isEmpty())
            arguments << QStringLiteral("-o") << QStringLiteral("PageSize=") + pageSize;
        // The generic PostScript driver has no Resolution option, so dpi reaches just the
        // simulator there.
        if (driver != Driver::PostScript)
            arguments << QStringLiteral("-o") << QStringLiteral("Resolution=%1dpi").arg(dpi);
    }
    const Run added = run(QStringLiteral("lpadmin"), arguments);
    if (added.exitCode != 0) {
        m_problem = QStringLiteral("lpadmin failed: ") + added.output;
        return;
    }
    // Set only after lpadmin succeeded, so the destructor does not try to delete a queue that was
    // never added.
    m_name = arguments[1];
}

LabelQueue::~LabelQueue()
{
    if (!m_name.isEmpty())
        run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), m_name});
    stopPrinter();
}

QString LabelQueue::runPrinter(int port, const QStringList& options)
{
    m_printer.setProgram(binDir() + QStringLiteral("/kvllabel-printer-sim"));
    m_printer.setArguments(QStringList{QStringLiteral("--raw-port"), QString::number(port),
                                       QStringLiteral("--out"), m_folder.path(),
                                       QStringLiteral("--dpi"), QString::number(m_dpi)} +
                           options);
    m_printer.start();
    QString address;
    for (int line = 0; line < 2 && m_printer.waitForStarted(10000); ++line) {
        // Waits for a whole line, as output can arrive in pieces; the wait fails after 10 s of
        // silence or when the process ends.
        while (!m_printer.canReadLine() && m_printer.waitForReadyRead(10000)) {
        }
        address = QString::fromLocal8Bit(m_printer.readLine()).trimmed();
        if (line == 0)
            m_statusLine = address;
    }
    if (!address.startsWith(QStringLiteral("127.0.0.1:")))
        return QStringLiteral("the virtual printer did not start: ") + address +
               QString::fromLocal8Bit(m_printer.readAllStandardError());
    m_port = address.section(QLatin1Char(':'), 1).toInt();
    return QString();
}

void LabelQueue::stopPrinter()
{
    if (m_printer.state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills after 5 s. The last wait lets a killed process end before the
    // port is used again.
    m_printer.terminate();
    if (!m_printer.waitForFinished(5000))
        m_printer.kill();
    m_printer.waitForFinished(5000);
}

bool LabelQueue::startPrinter(const QStringList& printerOptions)
{
    // The old printer must be gone before the new one can listen on the same m_port, which the
    // queue's device address still names.
    stopPrinter();
    const QString problem = runPrinter(m_port, printerOptions);
    if (!problem.isEmpty())
        qWarning("%s", qPrintable(problem));
    return problem.isEmpty();
}

// Reads the simulator's output until a line such as "job 7: ..." comes, skipping other lines, then
// collects job-0007.zpl and the pictures job-0007-*.png. Each call consumes its summary line, so
// repeated calls walk through the jobs in order.
std::optional<LabelQueue::Job> LabelQueue::nextJob(int timeoutMs)
{
    static const QRegularExpression summary(QStringLiteral("^job (\\d+): "));
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!m_printer.canReadLine()) {
            // At least 1 ms, because a negative timeout would wait without end; the loop condition
            // then ends the search.
            m_printer.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            continue;
        }
        const QString line = QString::fromLocal8Bit(m_printer.readLine()).trimmed();
        const QRegularExpressionMatch match = summary.match(line);
        if (!match.hasMatch())
            continue;
        const QString stem =
            QStringLiteral("job-%1").arg(match.captured(1).toInt(), 4, 10, QLatin1Char('0'));
        Job job;
        job.summary = line;
        QFile zpl(m_folder.filePath(stem + QStringLiteral(".zpl")));
        // When the file cannot be opened, zpl stays empty and the job is still returned.
        if (zpl.open(QIODevice::ReadOnly))
            job.zpl = QString::fromLatin1(zpl.readAll());
        const QDir folder(m_folder.path());
        QStringList pictures = folder.entryList({stem + QStringLiteral("-*.png")}, QDir::Files);
        // job-0001-2.png before job-0001-10.png
        std::sort(pictures.begin(), pictures.end(), [](const QString& a, const QString& b) {
            // Shorter names first gives number order, since names of one job differ just in their
            // last number; plain text order would put 10 before 2.
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (const QString& picture : pictures)
            job.labels << folder.filePath(picture);
        return job;
    }
    return std::nullopt;
}

void useAsDefaultPrinter(const QString& queue)
{
    // CUPS looks at LPDEST before PRINTER, so a value left there would win over the queue set
    // here.
    qunsetenv("LPDEST");
    qputenv("PRINTER", queue.toUtf8());
}

QProcessEnvironment environmentPrintingTo(const QString& queue)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PRINTER"), queue);
    environment.remove(QStringLiteral("LPDEST"));
    return environment;
}

} // namespace kvl::test
