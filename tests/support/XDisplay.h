#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

namespace kvl::test
{

// A real X server (Xvfb) on a free display, with a small window manager (openbox) running on
// it, for tests of windows as the window manager frames and focuses them. Start it before the
// QApplication, then point Qt at it with useForQt().
class XDisplay
{
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N" once the server and the window manager run; empty after a failure (see error()).
    QString name() const { return m_name; }
    QString error() const { return m_error; }

    // Sets DISPLAY and the xcb platform for the QApplication about to be created.
    void useForQt() const;
    // Runs a program against this display (xdotool, import) and waits for it; its exit code,
    // or -1 when it did not run to the end within timeoutMs.
    int run(const QString& program, const QStringList& arguments, int timeoutMs = 30000) const;

    // The window manager takes the frame off the active window, or gives it back.
    int toggleDecorations() const;

private:
    bool startServer();
    bool startWindowManager();

    QTemporaryDir m_home;
    QString m_name;
    QString m_error;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
};

} // namespace kvl::test
