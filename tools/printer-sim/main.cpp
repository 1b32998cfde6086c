// kvllabel-printer-sim: a label printer on a pseudo-terminal for trying the status check, and
// with --raw-port also its network side, which takes ZPL jobs from a print queue.
//
// Prints the printer line's device path (or the --link path) on its first line of output,
// with --raw-port the address it listens on as 127.0.0.1:PORT on the second, then one line per
// job received. Answers every "~HS" with a three-line status reply until it is ended
// (SIGTERM, SIGINT) or, with --once, after the first query.

#include "PrinterSimulator.h"
#include "RawPort.h"

#include "StatusReply.h"
#include "common/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace
{

std::atomic<bool> g_stop{false};

void onSignal(int)
{
    g_stop = true;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "kvllabel-printer-sim: %s\n", qPrintable(message));
    return 2;
}

// A wrong command line: what is wrong and where the help is.
int usageError(const QString& problem)
{
    std::fprintf(stderr,
                 "kvllabel-printer-sim: %s\nTry 'kvllabel-printer-sim --help' for more "
                 "information.\n",
                 qPrintable(problem));
    return 2;
}

bool readCount(const QCommandLineParser& parser, const QString& name, int* value)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    *value = parser.value(name).toInt(&ok);
    return ok && *value >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvllabel-printer-sim"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kvl::ProductVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays a label printer on a pseudo-terminal: answers the status query "
                       "~HS with a reply built from the options."));
    parser.addHelpOption();
    parser.addVersionOption();
    const auto value = [&parser](const char* name, const char* description, const char* arg) {
        parser.addOption(QCommandLineOption(
            QString::fromLatin1(name), QString::fromLatin1(description), QString::fromLatin1(arg)));
    };
    const auto flag = [&parser](const char* name, const char* description) {
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description)));
    };
    value("link", "Also reach the line through this symbolic link (printed instead).", "path");
    value("baud", "Reported baud rate (110 ... 57600 with a code; default 9600).", "rate");
    value("baud-code", "Reported baud code as four binary digits (1100 has no rate).", "bits");
    value("parity", "Reported parity: N, E or O (default N).", "letter");
    value("databits", "Reported data bits: 7 or 8 (default 8).", "n");
    value("stopbits", "Reported stop bits: 1 or 2 (default 1).", "n");
    flag("paper-out", "Report paper out.");
    flag("pause", "Report the printer paused.");
    flag("buffer-full", "Report the receive buffer full.");
    flag("head-up", "Report the print head open.");
    flag("ribbon-out", "Report ribbon out.");
    flag("silent", "Never answer.");
    value("partial", "Send only the first N characters of the reply.", "n");
    value("extra", "Send N characters more than the reply.", "n");
    flag("garbled", "Send 82 characters without field separators.");
    value("pace", "Send one character after the other at this baud rate.", "baud");
    value("delay", "Wait this long before answering.", "ms");
    flag("once", "End after the first query.");
    value("raw-port",
          "Also take print jobs on 127.0.0.1:PORT (0: a free port), as a network label printer.",
          "port");
    value("out",
          "Folder for the jobs and their label pictures, made when missing (default: the "
          "current folder).",
          "folder");
    value("dpi", "The printer's resolution, for the pictures and the job summaries.", "dpi");
    flag("never-read", "With --raw-port: take connections and never read from them.");
    // Read by hand rather than by process(), whose usage errors end with status 1.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("kvllabel-printer-sim %s\n", kvl::ProductVersion);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]));

    kvl::serial::PrinterStatus status;
    try {
        int dataBits = 8;
        if (!readCount(parser, QStringLiteral("databits"), &dataBits))
            return fail(QStringLiteral("--databits needs 7 or 8"));
        status = kvl::serial::printerStatusForLine(
            parser.isSet(QStringLiteral("baud")) ? parser.value(QStringLiteral("baud"))
                                                 : QStringLiteral("9600"),
            parser.isSet(QStringLiteral("parity"))
                ? parser.value(QStringLiteral("parity")).toUpper()
                : QStringLiteral("N"),
            dataBits);
    } catch (const std::invalid_argument& e) {
        return fail(QString::fromLatin1(e.what()));
    }
    if (parser.isSet(QStringLiteral("baud-code"))) {
        const QString code = parser.value(QStringLiteral("baud-code"));
        if (code.size() != 4 || code.count(QLatin1Char('0')) + code.count(QLatin1Char('1')) != 4)
            return fail(QStringLiteral("--baud-code needs four binary digits"));
        status.baudCode = code;
    }
    if (parser.isSet(QStringLiteral("stopbits"))) {
        const QString stop = parser.value(QStringLiteral("stopbits"));
        if (stop != QLatin1String("1") && stop != QLatin1String("2"))
            return fail(QStringLiteral("--stopbits needs 1 or 2"));
        status.oneStopBit = stop == QLatin1String("1");
    }
    status.paperOut = parser.isSet(QStringLiteral("paper-out"));
    status.paused = parser.isSet(QStringLiteral("pause"));
    status.bufferFull = parser.isSet(QStringLiteral("buffer-full"));
    status.headUp = parser.isSet(QStringLiteral("head-up"));
    status.ribbonOut = parser.isSet(QStringLiteral("ribbon-out"));

    PrinterSimulator::Options options;
    QString reply = kvl::serial::buildStatusReply(status);
    if (parser.isSet(QStringLiteral("garbled")))
        reply.replace(QLatin1Char(','), QLatin1Char('.')).replace(QChar(3), QLatin1Char('.'));
    int partial = -1;
    int extra = 0;
    if (!readCount(parser, QStringLiteral("partial"), &partial) ||
        !readCount(parser, QStringLiteral("extra"), &extra) ||
        !readCount(parser, QStringLiteral("pace"), &options.paceBaud) ||
        !readCount(parser, QStringLiteral("delay"), &options.delayMs))
        return fail(QStringLiteral("--partial, --extra, --pace and --delay need a number"));
    if (partial >= 0)
        reply.truncate(partial);
    reply += QString(extra, QLatin1Char('Z'));
    options.reply = reply.toLatin1();
    options.silent = parser.isSet(QStringLiteral("silent"));
    options.once = parser.isSet(QStringLiteral("once"));

    struct sigaction action {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    std::unique_ptr<RawPort> rawPort;
    if (parser.isSet(QStringLiteral("raw-port"))) {
        int port = 0;
        int dpi = 0;
        if (!readCount(parser, QStringLiteral("raw-port"), &port) || port > 65535)
            return fail(QStringLiteral("--raw-port needs a port number"));
        if (!readCount(parser, QStringLiteral("dpi"), &dpi) || dpi > 2400)
            return fail(QStringLiteral("--dpi needs a resolution in dots per inch"));
        const QString folder = parser.isSet(QStringLiteral("out"))
                                   ? parser.value(QStringLiteral("out"))
                                   : QDir::currentPath();
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot make the folder %1").arg(folder));
        rawPort = std::make_unique<RawPort>(folder, dpi);
        rawPort->setNeverRead(parser.isSet(QStringLiteral("never-read")));
        QString error;
        if (!rawPort->listen(port, &error))
            return fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(error));
    }

    PrinterSimulator printer(options);
    QString error;
    if (!printer.open(&error))
        return fail(QStringLiteral("no pseudo-terminal: %1").arg(error));
    QString shown = printer.slavePath();
    const QString link = parser.value(QStringLiteral("link"));
    if (!link.isEmpty()) {
        // Replace an old link of an earlier run, never a file.
        if (QFileInfo(link).isSymLink())
            QFile::remove(link);
        if (!QFile::link(printer.slavePath(), link))
            return fail(QStringLiteral("cannot create the link %1").arg(link));
        shown = link;
    }
    std::printf("%s\n", qPrintable(shown));
    std::thread network;
    if (rawPort) {
        std::printf("127.0.0.1:%d\n", rawPort->port());
        network = std::thread([&rawPort] {
            rawPort->serve(g_stop, [](const QString& summary) {
                std::printf("%s\n", qPrintable(summary));
                std::fflush(stdout);
            });
        });
    }
    std::fflush(stdout);

    printer.serve(g_stop);
    // With --once the status side is done; the network side goes on until the end signal.
    if (network.joinable())
        network.join();

    if (!link.isEmpty())
        QFile::remove(link);
    return 0;
}
