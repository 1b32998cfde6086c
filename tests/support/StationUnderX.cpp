/*
 * Starts the kvllabel-host program on a private X display and drives it from outside for a test.
 * The constructor does the whole start through start(), whose first failure becomes the text of
 * problem(), so a test looks there before anything else. info.ini names the scanner and printer by
 * symbolic links in the line folder; swapping a device means pointing its link at a new
 * pseudo-terminal while the configured path stays the same. Bytes go in with scan(), labels come
 * out with nextJob(), and journal() reads the rows back through the command line.
 */
#include "tests/support/StationUnderX.h"

#include "tests/support/CommandRun.h"
#include "tests/support/TestFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace kvl::test
{

namespace
{

// xdotool takes this as a pattern and finds each visible window whose title contains it.
const QString kStationTitle = QStringLiteral("KvlLabel");

// One record of `kvllabel journal --csv`: fields apart by commas, quoted when they hold one.
QStringList csvFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, and a comma is plain text: 1,"a ""b"",
            // c",2 gives the three fields 1, then a "b", c and then 2.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma after it, so it is added here; a line that ends in a comma gets
    // an empty last field.
    fields << field;
    return fields;
}

bool relink(const QString& target, const QString& link)
{
    // QFile::link() does not replace an existing name, so the old link has to go first. On the
    // first call there is none, hence the ignored result.
    QFile::remove(link);
    return QFile::link(target, link);
}

} // namespace

StationUnderX::StationUnderX()
    : m_queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm")),
      m_scanner(std::make_unique<Pty>())
{
    m_problem = start();
}

StationUnderX::~StationUnderX()
{
    // This runs before the members are destroyed, so the station ends while its display, queue and
    // scanner still exist. It gets 10 seconds to close by itself before it is killed.
    if (m_station.state() != QProcess::NotRunning) {
        m_station.terminate();
        if (!m_station.waitForFinished(10000))
            m_station.kill();
        m_station.waitForFinished(5000);
    }
}

QString StationUnderX::start()
{
    if (!m_display.error().isEmpty())
        return m_display.error();
    if (!m_queue.problem().isEmpty())
        return m_queue.problem();
    if (!m_home.isValid())
        return QStringLiteral("no temporary folder");
    const ExampleRequest request;
    const TestFolder& folder = m_line.folder;
    m_scannerLink = folder.file(QStringLiteral("scanner"));
    m_printerLink = folder.file(QStringLiteral("printer"));
    // The links must exist before the station starts, because info.ini will name them instead of
    // the devices.
    if (!relink(m_scanner->slavePath(), m_scannerLink) ||
        !relink(m_queue.statusLine(), m_printerLink))
        return QStringLiteral("cannot link the line's devices");
    QByteArray ini = readAll(folder.file(QStringLiteral("info.ini")));
    // replace() leaves the text as it is when it finds no match, without an error, so these
    // strings have to follow the example's info.ini exactly.
    ini.replace("COM3=/dev/ttyUSB0", "COM3=" + m_scannerLink.toUtf8());
    ini.replace("COM1=/dev/ttyS0", "COM1=" + m_printerLink.toUtf8());
    ini.replace("STATUS_CHK=False", "STATUS_CHK=True");
    folder.write(QStringLiteral("info.ini"), ini);

    // A home of its own: the station remembers its last line there, not in the machine's.
    QProcessEnvironment environment = environmentPrintingTo(m_queue.name());
    environment.insert(QStringLiteral("DISPLAY"), m_display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), m_home.path());
    // Set along with HOME because it takes precedence over it; a value inherited from the caller
    // would lead the station back to the machine's settings.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    m_station.setProcessEnvironment(environment);
    m_station.setProcessChannelMode(QProcess::ForwardedChannels);
    // A test that dies half-way takes the station with it.
    m_station.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_station.start(binDir() + QStringLiteral("/kvllabel-host"), {folder.path()});
    // This tells only that the process runs; the window comes later and is waited for below.
    if (!m_station.waitForStarted(10000))
        return QStringLiteral("kvllabel-host did not start");

    const QDeadlineTimer deadline(60000);
    while (m_mainWindow.isEmpty() && !deadline.hasExpired() &&
           m_station.state() == QProcess::Running) {
        // value(0) gives an empty string when no window is found yet, which keeps the loop going.
        m_mainWindow = windows().value(0);
        if (m_mainWindow.isEmpty())
            QThread::msleep(100);
    }
    if (m_mainWindow.isEmpty())
        return QStringLiteral("the station's window did not come up");
    // The model as an operator chooses it: the model field is two steps after the serial, which
    // has the focus when the window opens.
    if (!activate(m_mainWindow) || !keys({QStringLiteral("Tab"), QStringLiteral("Tab")}) ||
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                 request.model}) != 0)
        return QStringLiteral("cannot choose the model in the station's window");
    return QString();
}

StationUnderX::Clock::time_point StationUnderX::scan(const QByteArray& bytes)
{
    m_scanner->write(bytes);
    // Taken after the write has returned, so a delay measured from here leaves out the time spent
    // writing.
    return Clock::now();
}

void StationUnderX::pullOutScanner()
{
    // Closing the master side hangs up the terminal for whoever has it open. With the link gone
    // too, opening the configured path fails until plugInScanner().
    m_scanner->closeMaster();
    QFile::remove(m_scannerLink);
}

void StationUnderX::plugInScanner()
{
    // The new pseudo-terminal may have another device path, so ask scannerDevice() again after
    // this call.
    m_scanner = std::make_unique<Pty>();
    relink(m_scanner->slavePath(), m_scannerLink);
}

bool StationUnderX::stationHolds(const QString& device) const
{
    // The kernel lists each open file here as a link to its real path, so device must be the
    // terminal itself, as scannerDevice() gives it, and not the link in the line folder.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(m_station.processId());
    for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == device)
            return true;
    }
    return false;
}

std::optional<StationUnderX::Job> StationUnderX::nextJob(int timeoutMs)
{
    std::optional<LabelQueue::Job> job = m_queue.nextJob(timeoutMs);
    if (!job)
        return std::nullopt;
    // The time is read when the queue hands the job over; a test that measures a delay should
    // already be waiting here when the label comes.
    return Job{*job, Clock::now()};
}

bool StationUnderX::restartPrinter(const QStringList& options)
{
    // The link moves only after the printer has started, since the path of the new status line is
    // asked for then.
    return m_queue.startPrinter(options) && relink(m_queue.statusLine(), m_printerLink);
}

QList<QStringList> StationUnderX::journal() const
{
    const CommandRun listed =
        runCommand(binDir() + QStringLiteral("/kvllabel"),
                   {QStringLiteral("journal"), folder(), QStringLiteral("--csv")}, false);
    QList<QStringList> rows;
    // A failed command also gives an empty list, so no rows does not prove an empty journal.
    if (listed.exitCode != 0)
        return rows;
    QStringList lines = listed.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line holds the column names, not a record.
    if (!lines.isEmpty())
        lines.removeFirst();
    for (const QString& line : lines)
        rows << csvFields(line);
    return rows;
}

QStringList StationUnderX::windows() const
{
    QString found;
    // The exit code is not needed: after a failed run found stays empty, and so does the list.
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             kStationTitle},
            &found);
    return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int StationUnderX::xdotool(const QStringList& arguments, QString* output) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display.name());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    // False here covers a program that never started as well as one still running after 30
    // seconds; both give -1 and leave output untouched.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return process.exitCode();
}

bool StationUnderX::keys(const QStringList& names) const
{
    return xdotool(
               QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} +
               names) == 0;
}

bool StationUnderX::activate(const QString& window) const
{
    // With --sync xdotool returns only once the window is active, so keys sent next reach it.
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}) == 0;
}

bool StationUnderX::screenshot(const QString& path) const
{
    // An exit code of 0 is not enough; the file must also exist and hold something.
    return m_display.run(QStringLiteral("import"),
                         {QStringLiteral("-window"), QStringLiteral("root"), path}) == 0 &&
           QFileInfo(path).size() > 0;
}

} // namespace kvl::test
