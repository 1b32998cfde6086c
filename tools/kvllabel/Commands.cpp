#include "Commands.h"

#include "CommandLine.h"
#include "DbServerCommands.h"

#include "JetCommands.h"
#include "JournalCommands.h"
#include "PreviewDpi.h"
#include "StatusCommand.h"
#include "control/Korvel.h"
#include "database/ModelStore.h"
#include "modeltools/ModelFile.h"
#include "modeltools/ModelIndex.h"
#include "print/PrinterSurface.h"
#include "render/QtSurface.h"
#include "settings/IniFile.h"

#include "common/FolderFiles.h"

#include <QFileInfo>

#include <optional>

namespace kvl::tools
{
namespace
{

// Every failure of the control on stderr as "kvllabel: CODE: REASON", each once: a code that
// the print job raises and the request raises again is one failure.
class FailureReport
{
public:
    explicit FailureReport(Korvel& control)
    {
        QObject::connect(&control, &Korvel::failed,
                         [this](const QString& code, const QString& reason) {
                             const QString line = code + QStringLiteral(": ") + reason;
                             if (m_lines.contains(line))
                                 return;
                             m_lines << line;
                             if (m_quiet)
                                 return;
                             out().flush();
                             err() << "kvllabel: " << line << "\n";
                             err().flush();
                         });
    }
    // While quiet, failures are noted but not printed (the scanner line, which printing does
    // not need).
    void setQuiet(bool quiet) { m_quiet = quiet; }
    void forget() { m_lines.clear(); }

private:
    QStringList m_lines;
    bool m_quiet = false;
};

int usage()
{
    err() << "usage:\n"
             "  kvllabel print FOLDER MODEL [--serial S] [--qty N] [--glass \"A;B;\"] "
             "[--weight W] [--output FILE.pdf|FILE.png [--dpi N|printer]] [--verbose]\n"
             "  kvllabel status FOLDER\n"
             "  kvllabel models FOLDER\n"
             "  kvllabel ini FILE SECTION KEY\n"
             "  kvllabel db init FOLDER\n"
             "  kvllabel db import FOLDER FILE.csv [--strict]\n"
             "  kvllabel db import FOLDER OLD.mdb|OLD.accdb [--table Master] [--columns "
             "C1,...,C9] [--strict]\n"
             "  kvllabel db convert FOLDER [--table Master] [--columns C1,...,C9] [--strict]\n"
             "  kvllabel db list FOLDER\n"
             "  kvllabel db index FOLDER\n"
          << serverUsage() << journalUsage();
    err().flush();
    return 2;
}

int printLabel(const QStringList& given)
{
    if (given.size() < 3)
        return usage();
    // --verbose is the one option without a value.
    QStringList args = given.mid(0, 3);
    bool verbose = false;
    for (int i = 3; i < given.size(); ++i) {
        if (given[i] == QLatin1String("--verbose")) {
            verbose = true;
            continue;
        }
        args << given[i];
        if (i + 1 < given.size())
            args << given[++i];
    }
    const auto opts =
        options(args, 3,
                {QStringLiteral("serial"), QStringLiteral("qty"), QStringLiteral("glass"),
                 QStringLiteral("weight"), QStringLiteral("output"), QStringLiteral("dpi")});
    if (!opts)
        return usage();

    QString model = args[2];
    QString serial = opts->value(QStringLiteral("serial"));
    QString glass = opts->value(QStringLiteral("glass"));
    QString weight = opts->value(QStringLiteral("weight"));
    bool ok = true;
    qint16 qty = 1;
    if (opts->contains(QStringLiteral("qty")))
        qty = opts->value(QStringLiteral("qty")).toShort(&ok);
    if (!ok) {
        err() << "kvllabel: --qty needs a whole number from -32768 to 32767\n";
        return 2;
    }

    noteJetDatabase(args[1]);
    // One label and the program ends: preparing it first (prepareLabel) would only add a
    // rehearsal of the same label.
    Korvel control;
    QStringList codes;
    QObject::connect(&control, &Korvel::OnErrNumber, [&codes](QString& code) { codes << code; });
    FailureReport failures(control);
    // Printing does not need the scanner line: its failure is only news when asked for.
    failures.setQuiet(!verbose);
    if (verbose)
        Korvel::setLogging(true);
    control.setSetPath(args[1]);
    if (!codes.isEmpty()) {
        if (verbose) {
            err() << "kvllabel: scanner line not opened (code " << codes.join(QLatin1Char(','))
                  << ")\n";
            err().flush();
        }
        codes.clear();
    }
    failures.setQuiet(false);
    failures.forget();
    Korvel::setLogging(true);

    std::unique_ptr<render::QtSurface> surface;
    const QString output = opts->value(QStringLiteral("output"));
    if (opts->contains(QStringLiteral("dpi")) && output.isEmpty()) {
        err() << "kvllabel: --dpi sets the resolution of a preview: give --output too\n";
        return 2;
    }
    if (!output.isEmpty()) {
        QString problem;
        const std::optional<double> dpi =
            previewDpi(opts->contains(QStringLiteral("dpi"))
                           ? std::optional<QString>(opts->value(QStringLiteral("dpi")))
                           : std::nullopt,
                       &problem);
        if (!dpi) {
            err() << "kvllabel: " << problem << "\n";
            return 2;
        }
        const QString suffix = QFileInfo(output).suffix().toLower();
        if (suffix == QLatin1String("pdf"))
            surface = render::QtSurface::forPdf(output, *dpi);
        else if (suffix == QLatin1String("png"))
            surface = render::QtSurface::forPng(output, *dpi);
        else {
            err() << "kvllabel: --output must name a .pdf or .png file\n";
            return 2;
        }
    } else {
        surface = print::PrinterSurface::forDefaultPrinter();
    }
    control.setPrintingSurface(std::move(surface));

    QString answer;
    try {
        answer = control.GetLabel(model, serial, qty, glass, weight);
    } catch (const std::exception& e) {
        out() << "\n";
        for (const QString& code : codes)
            out() << code << "\n";
        out().flush();
        err() << "kvllabel: " << e.what() << "\n";
        return 1;
    }
    out() << answer << "\n";
    for (const QString& code : codes)
        out() << code << "\n";
    return answer == QLatin1String("OK") ? 0 : 1;
}

int iniValue(const QStringList& args)
{
    if (args.size() != 4)
        return usage();
    out() << settings::GetIniValue(args[2], args[3], args[1]) << "\n";
    return 0;
}

// The window reports a model file that is not there only as one that it cannot open: name it.
void noteMissingModelFile(const QString& folder)
{
    const QString ini = iniFilePath(folder);
    try {
        const database::ModelStore store =
            database::ModelStore::forFolder(folder, [&ini](const QString& key) {
                return settings::GetIniValue(QStringLiteral("Database"), key, ini);
            });
        if (store.isFile() && !QFileInfo(store.location()).isFile())
            err() << "kvllabel: there is no model database " << store.location()
                  << "; make one with:\n  kvllabel db init " << folder << "\n";
    } catch (const std::exception&) {
        // A store that cannot be named is the window's to report.
    }
}

int models(const QStringList& args, bool hasDisplay)
{
    if (args.size() != 2)
        return usage();
    noteJetDatabase(args[1]);
    noteMissingModelFile(args[1]);
    // Without a display the window would wait for an operator who cannot see it.
    if (!hasDisplay) {
        err() << "kvllabel: the model window needs a display (DISPLAY or WAYLAND_DISPLAY)\n";
        return 2;
    }
    Korvel control;
    FailureReport failures(control);
    // The window does not need the scanner line.
    failures.setQuiet(true);
    control.setSetPath(args[1]);
    failures.setQuiet(false);
    control.SetModel();
    out() << control.SelectModel() << "\n";
    return 0;
}

int database(const QStringList& args)
{
    if (namesService(args))
        return runServerDatabase(args);
    if (args.size() < 3)
        return usage();
    const QString& verb = args[1];
    const QString& folder = args[2];
    if (verb == QLatin1String("convert"))
        return runConvert(args);
    if (verb == QLatin1String("import"))
        noteJetDatabase(folder);
    if (verb == QLatin1String("import") && args.size() >= 4 && looksLikeAccessFile(args[3]))
        return runJetImport(args);
    try {
        if (verb == QLatin1String("init") && args.size() == 3) {
            modeltools::createModelDatabase(folder);
            out() << "created " << modelDatabasePath(folder) << "\n";
            return 0;
        }
        QStringList csv = args;
        const bool strict = takeFlag(csv, 4, QStringLiteral("--strict"));
        if (verb == QLatin1String("import") && csv.size() == 4) {
            return importedModels(
                modeltools::importModels(database::ModelStore::file(modelDatabasePath(folder)),
                                         csv[3], repeatRule(strict)),
                csv[3]);
        }
        if (verb == QLatin1String("index") && args.size() == 3) {
            noteJetDatabase(folder);
            const QString path = modelDatabasePath(folder);
            if (modeltools::addModelIndex(path))
                out() << "added the unique index on Model to " << path << "\n";
            else
                out() << path << " has the unique index on Model already; nothing to do\n";
            return 0;
        }
        if (verb == QLatin1String("list") && args.size() == 3) {
            noteJetDatabase(folder);
            return listRows(modeltools::listModels(folder));
        }
    } catch (const std::exception& e) {
        return failed(e);
    }
    return usage();
}

} // namespace

int runCommand(const QStringList& args, bool hasDisplay)
{
    if (args.isEmpty())
        return usage();
    const QString& command = args[0];
    // The engineer at the command line sees the control's log on stderr (print turns it on
    // once past the scanner line, which it does not need).
    if (command == QLatin1String("status") || command == QLatin1String("models"))
        Korvel::setLogging(true);
    if (command == QLatin1String("print"))
        return printLabel(args);
    if (command == QLatin1String("status"))
        return args.size() == 2 ? runStatus(args[1]) : usage();
    if (command == QLatin1String("ini"))
        return iniValue(args);
    if (command == QLatin1String("models"))
        return models(args, hasDisplay);
    if (command == QLatin1String("db"))
        return database(args);
    if (command == QLatin1String("journal"))
        return runJournal(args);
    if (command == QLatin1String("reprint"))
        return runReprint(args);
    return usage();
}

} // namespace kvl::tools
