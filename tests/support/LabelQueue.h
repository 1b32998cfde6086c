#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace kvl::test
{

// A CUPS queue of its own, pointed at a virtual label printer (kvllabel-printer-sim
// --raw-port) that listens on a free port of the loopback and keeps what it receives in a
// temporary folder. The queue has a unique name and is deleted with the object. Needs a
// running scheduler and the right to add queues (root).
class LabelQueue
{
public:
    enum class Driver {
        Zpl,        // CUPS' own ZPL label-printer driver
        Raw,        // no driver: the job's bytes go to the printer as they are
        Epl2,       // CUPS' own EPL2 (page mode) label-printer driver
        Epl1,       // CUPS' own EPL1 (line mode) label-printer driver
        PostScript, // CUPS' generic PostScript driver: its description names no resolution
    };

    // pageSize as the driver names it ("w288h432", "Custom.100x130mm"; "" keeps the driver's
    // default), dpi 203, 300 or 600 (the PostScript driver has no resolution to set);
    // printerOptions go to the virtual printer (its status, such as --paper-out).
    LabelQueue(Driver driver, int dpi, const QString& pageSize,
               const QStringList& printerOptions = {});

    // What plays the printer behind the queue.
    enum class Printer {
        Reading,    // takes and keeps every job
        NeverReads, // takes connections and never reads from them
        Absent,     // nothing listens on the queue's port: every connection is refused
    };
    LabelQueue(Driver driver, int dpi, const QString& pageSize, Printer printer,
               const QStringList& printerOptions = {});
    // Starts a printer that takes and keeps every job on the queue's port, in place of the one
    // that played it (none for Printer::Absent). False when it did not start.
    bool startPrinter(const QStringList& printerOptions = {});
    // The loopback port the queue sends its jobs to.
    int port() const { return m_port; }
    ~LabelQueue();
    LabelQueue(const LabelQueue&) = delete;
    LabelQueue& operator=(const LabelQueue&) = delete;

    // Empty when the queue is ready, else why not.
    QString problem() const { return m_problem; }
    QString name() const { return m_name; }
    // The printer's serial status line (a pseudo-terminal) for [PortMap].
    QString statusLine() const { return m_statusLine; }

    struct Job {
        QString summary;    // the printer's one-line summary
        QString zpl;        // the job as received (ZPL, EPL or PostScript by the driver)
        QStringList labels; // one picture per printed label
    };
    // The next job the printer receives, or nullopt after timeoutMs.
    std::optional<Job> nextJob(int timeoutMs = 20000);

    // Whether a scheduler runs here, and the model name of the ZPL driver ("" if none).
    static bool schedulerRunning();
    static QString zplModel();
    // Whether queues with the ZPL driver can be made here: both of the above.
    static bool available();

private:
    // Starts the virtual printer on the port (0: a free one); the reason when it did not start.
    QString runPrinter(int port, const QStringList& options);
    void stopPrinter();

    QTemporaryDir m_folder;
    int m_dpi = 0;
    int m_port = 0;
    QProcess m_printer;
    QString m_name;
    QString m_statusLine;
    QString m_problem;
};

// Makes the queue of that name this process's default printer (PRINTER, without LPDEST), not
// the machine's.
void useAsDefaultPrinter(const QString& queue);
// This process's environment for a child whose default printer is the queue of that name.
QProcessEnvironment environmentPrintingTo(const QString& queue);

} // namespace kvl::test

// Opens a test function that needs the label queues: skipped on a machine without a scheduler;
// where KVL_REQUIRE_CUPS is set (the test command starts one), a missing scheduler or driver
// fails instead. ready says whether the queues could be made.
#define KVL_REQUIRE_LABEL_QUEUES(ready)                                                            \
    do {                                                                                           \
        if (ready)                                                                                 \
            break;                                                                                 \
        const char* what = "needs a running CUPS scheduler with its ZPL driver, as root";          \
        if (!qEnvironmentVariableIsEmpty("KVL_REQUIRE_CUPS"))                                      \
            QFAIL(what);                                                                           \
        QSKIP(what);                                                                               \
    } while (false)
