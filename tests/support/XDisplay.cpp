/*
 * Brings up Xvfb and then openbox as child processes, and runs programs against that display. The
 * server comes first because its display number makes up m_name, which the window manager and
 * run() need. A failure at either step leaves the name empty and a text in m_error. The destructor
 * stops both processes.
 */
#include "tests/support/XDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kvl::test
{

namespace
{

// Starts program with arguments in a child process; the environment is the caller's plus
// extra. File descriptor keep stays open in the child.
pid_t spawn(const QByteArray& program, const QList<QByteArray>& arguments,
            const QList<QByteArray>& extra, int keep = -1)
{
    const pid_t pid = fork();
    // The parent leaves here with the child's id, or with -1 when fork() failed; everything below
    // runs in the child alone.
    if (pid != 0)
        return pid;
    // A test that dies half-way takes its server and window manager with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (const QByteArray& assignment : extra)
        putenv(const_cast<char*>(assignment.constData()));
    // Nothing of the test's own files but the one asked for.
    const long last = sysconf(_SC_OPEN_MAX);
    // Standard input, output and error stay open. The bound of 4096 keeps the loop short where the
    // limit on descriptors is very high.
    for (int fd = 3; fd < last && fd < 4096; ++fd) {
        if (fd != keep)
            close(fd);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.constData()));
    for (const QByteArray& a : arguments)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    execvp(program.constData(), argv.data());
    // Reached only when execvp() failed. _exit() skips the exit handlers and buffered output that
    // the child copied from the test; 127 is the shell's code for a command not found.
    _exit(127);
}

void stop(pid_t& pid)
{
    // kill() with -1 would signal every process the user may signal, so an id that was never set
    // must not get through.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Up to 100 rounds of 20 ms, about 2 seconds, to end by itself before SIGKILL. waitpid() also
    // collects the child, so no zombie is left, and the id goes back to -1 to make another call
    // harmless.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        QThread::msleep(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// The focus stays independent of the mouse pointer and goes to new windows. The F11 binding is the
// one toggleDecorations() presses, so change both together.
const char OpenboxConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <keyboard><keybind key="F11"><action name="ToggleDecorations"/></keybind></keyboard>
  <menu><file>menu.xml</file></menu>
</openbox_config>
)";

const char OpenboxMenu[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_menu xmlns="http://openbox.org/3.4/menu"><menu id="root-menu" label="-"/></openbox_menu>
)";

void writeFile(const QString& path, const char* text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

bool exited(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

XDisplay::XDisplay()
{
    if (!m_home.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // Without a window manager the display counts as failed: the name is cleared, though the
    // server runs on until the destructor.
    if (startServer() && !startWindowManager())
        m_name.clear();
}

XDisplay::~XDisplay()
{
    // The window manager is a client of the server, so it goes first, while its connection still
    // stands.
    stop(m_windowManager);
    stop(m_server);
}

bool XDisplay::startServer()
{
    int ready[2];
    if (pipe(ready) != 0) {
        m_error = QStringLiteral("no pipe");
        return false;
    }
    // -displayfd: the server picks a free display itself and writes its number when it is
    // ready for clients.
    m_server = spawn("Xvfb",
                     {"-displayfd", QByteArray::number(ready[1]), "-screen", "0", "1280x1024x24",
                      "-nolisten", "tcp", "-noreset"},
                     {}, ready[1]);
    // With the parent's copy of the write end closed, read() reports the end of the pipe if the
    // server exits early; otherwise the loop would wait out its 20 seconds.
    close(ready[1]);
    QByteArray number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!number.endsWith('\n') && std::chrono::steady_clock::now() < deadline) {
        pollfd p{ready[0], POLLIN, 0};
        // Short waits of 200 ms let the loop look at the deadline even when nothing arrives.
        if (poll(&p, 1, 200) <= 0)
            continue;
        char c;
        const ssize_t n = read(ready[0], &c, 1);
        if (n <= 0)
            break;
        number += c;
    }
    close(ready[0]);
    if (!number.endsWith('\n')) {
        m_error = QStringLiteral("Xvfb did not start");
        return false;
    }
    // The newline marks the number as complete and is trimmed off: "7\n" becomes ":7".
    m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return true;
}

bool XDisplay::startWindowManager()
{
    // Its own configuration: no desktop menu, and a key that toggles the decorations of the
    // active window, so that a test can change a window's frame as an operator might.
    QDir().mkpath(m_home.filePath(QStringLiteral("openbox")));
    writeFile(m_home.filePath(QStringLiteral("openbox/rc.xml")), OpenboxConfig);
    writeFile(m_home.filePath(QStringLiteral("openbox/menu.xml")), OpenboxMenu);
    // openbox runs its startup command once it manages the screen.
    const QString readyFile = m_home.filePath(QStringLiteral("wm-ready"));
    const QByteArray display = "DISPLAY=" + m_name.toLatin1();
    const QByteArray home = "HOME=" + m_home.path().toLocal8Bit();
    // openbox looks for openbox/rc.xml below this folder, which is why the files were written
    // there.
    const QByteArray config = "XDG_CONFIG_HOME=" + m_home.path().toLocal8Bit();
    m_windowManager =
        spawn("openbox", {"--sm-disable", "--startup", "touch " + readyFile.toLocal8Bit()},
              {display, home, config});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!QFileInfo::exists(readyFile)) {
        // Gives up after 20 seconds, or at once when openbox has already ended, for example
        // because it is not installed.
        if (std::chrono::steady_clock::now() > deadline || exited(m_windowManager)) {
            m_error = QStringLiteral("openbox did not start on %1").arg(m_name);
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

int XDisplay::toggleDecorations() const
{
    // An exit code of 0 tells that the key was sent, not that the frame has changed yet, so a test
    // has to wait for the change itself.
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F11")});
}

void XDisplay::useForQt() const
{
    // This changes the whole test process, so programs it starts later inherit both values too.
    qputenv("DISPLAY", m_name.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

int XDisplay::run(const QString& program, const QStringList& arguments, int timeoutMs) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for the child alone, so run() works whether or not useForQt() was called.
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        // Ends a program that ran out of time before its QProcess is destroyed.
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitCode();
}

} // namespace kvl::test
