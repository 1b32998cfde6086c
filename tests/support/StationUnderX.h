#pragma once

#include "tests/support/ExampleLine.h"
#include "tests/support/LabelQueue.h"
#include "tests/support/Pty.h"
#include "tests/support/XDisplay.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace kvl::test
{

// The built line station (kvllabel-host) as its own process on a real X server with a window
// manager, on the example line: its printer a CUPS queue of its own on the ZPL driver in front
// of the virtual label printer (whose status line is the line's printer port, status checked),
// its scanner a pseudo-terminal behind a symbolic link, as udev names a USB adapter. The test
// sees it only from outside: the window through xdotool and screenshots, the labels at the
// virtual printer, the line's journal through the command line.
class StationUnderX
{
public:
    using Clock = std::chrono::steady_clock;

    StationUnderX();
    ~StationUnderX();
    StationUnderX(const StationUnderX&) = delete;
    StationUnderX& operator=(const StationUnderX&) = delete;

    // Empty when the station's window is up with the model chosen, else why not.
    QString problem() const { return m_problem; }
    QString folder() const { return m_line.folder.path(); }
    QString queue() const { return m_queue.name(); }
    qint64 stationPid() const { return m_station.processId(); }

    // The scanner sends bytes; the time its last byte was written.
    Clock::time_point scan(const QByteArray& bytes);
    // The scanner's device and link go away; a new device comes at the same link.
    void pullOutScanner();
    void plugInScanner();
    QString scannerDevice() const { return m_scanner->slavePath(); }
    // Whether the station has that device open now.
    bool stationHolds(const QString& device) const;

    // The next label job the virtual printer has taken in whole, and when it had it.
    struct Job {
        LabelQueue::Job job;
        Clock::time_point at;
    };
    std::optional<Job> nextJob(int timeoutMs);
    // The virtual printer again, with other options (--paper-out); its status line moves to a
    // new device, which the line's printer port follows.
    bool restartPrinter(const QStringList& options);

    // The journal's rows, oldest first, each its fields as `kvllabel journal --csv` writes them.
    QList<QStringList> journal() const;

    // The station's top-level windows on screen (window ids): the main window, and the
    // question while it is open.
    QStringList windows() const;
    // xdotool on this display; its exit code and output.
    int xdotool(const QStringList& arguments, QString* output = nullptr) const;
    // The focused window gets the keys (xdotool key names), one after another.
    bool keys(const QStringList& names) const;
    // Brings a window to the front with the keyboard focus.
    bool activate(const QString& window) const;
    // The whole screen as a PNG file.
    bool screenshot(const QString& path) const;

    // The journal's columns (see `kvllabel journal`).
    enum Column {
        Id = 0,
        Time = 1,
        Model = 3,
        Serial = 4,
        Queue = 8,
        Outcome = 10,
        Codes = 11,
        Reason = 12,
        Ms = 13,
        ReprintOf = 14
    };

private:
    QString start();
    QString linkScanner();

    XDisplay m_display;
    LabelQueue m_queue;
    ExampleLine m_line;
    QTemporaryDir m_home;
    std::unique_ptr<Pty> m_scanner;
    QString m_scannerLink;
    QString m_printerLink;
    QProcess m_station;
    QString m_mainWindow;
    QString m_problem;
};

} // namespace kvl::test
