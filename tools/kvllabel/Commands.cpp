/*
 * Finds the command named by the first argument, runs it and returns the exit status of the
 * program. runCommand hands a command the arguments after its name; most of them go through
 * parseCommand, which may end the command early with help, the version or a usage error. The print
 * and models commands work through a Korvel control that is given the line folder first, while the
 * db command brings its options into one fixed order and then picks a form by verb and length.
 * Results are written to out() and complaints to err(), so that a script can read the one without
 * the other.
 */
#include "Commands.h"

#include "CommandLine.h"
#include "DbServerCommands.h"
#include "FailureReport.h"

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

#include <QCommandLineParser>
#include <QFileInfo>

#include <functional>
#include <optional>
#include <variant>

namespace kvl::tools
{
namespace
{

// The forms of every command, one a line; a command's --help tells those that begin with its
// name.
QString usageLines()
{
    // usageOf picks whole lines by their beginning, so each form must stay on one line that starts
    // with two spaces and the program's name, however many literals it is pieced together from.
    // The texts appended at the end must keep that shape too, or a command's --help will not show
    // them.
    return QStringLiteral(
               "  kvllabel print FOLDER MODEL [--serial S] [--qty N|-n N] [--glass \"A;B;\"] "
               "[--weight W] [-d QUEUE] [--output FILE.pdf|FILE.png [--dpi N|printer]] "
               "[--verbose]\n"
               "  kvllabel status FOLDER\n"
               "  kvllabel models FOLDER\n"
               "  kvllabel ini FILE SECTION KEY\n"
               "  kvllabel db init FOLDER\n"
               "  kvllabel db import FOLDER FILE.csv [--strict]\n"
               "  kvllabel db import FOLDER OLD.mdb|OLD.accdb [--table Master] [--columns "
               "C1,...,C9] [--strict]\n"
               "  kvllabel db convert FOLDER [--table Master] [--columns C1,...,C9] [--strict]\n"
               "  kvllabel db list FOLDER\n"
               "  kvllabel db index FOLDER\n") +
           QString::fromLatin1(serverUsage()) + QString::fromLatin1(journalUsage());
}

// Filters usageLines, so a form is written down once for the general help and the command's own.
// For "ini" it picks the line "  kvllabel ini FILE SECTION KEY". A command without a matching line
// gives a lone line break.
QString usageOf(const QString& command)
{
    QStringList lines;
    for (const QString& line : usageLines().split(QLatin1Char('\n'))) {
        // The space after the name keeps a command from matching a longer name that begins the
        // same way. It also means that a form with nothing after its name would not be found.
        if (line.startsWith(QStringLiteral("  kvllabel ") + command + QLatin1Char(' ')))
            lines << line;
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Told by the general help and by print --help. It must be kept in step with the values that
// printLabel returns.
const char* exitStatusText()
{
    return "exit status:\n"
           "  0  done; print: the label was printed\n"
           "  1  failed; print: the label was not printed (the answer NG or empty)\n"
           "  2  a wrong command line\n"
           "  3  print: the label was printed with a warning: the printer status check failed\n"
           "     (code 10 or 14)\n";
}

// A command of the journal, which reads its arguments from the command's name on; its --help
// tells its forms as every command's does.
std::function<int(const QStringList&)> journalCommand(const QString& name,
                                                      int (*run)(const QStringList&))
{
    // name is captured by value, because the function is stored in the table of runCommand and
    // called after this reference parameter is gone.
    return [name, run](const QStringList& rest) {
        // These words are found at any place in rest, even where they stand as the value of an
        // option.
        if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
            out() << "usage:\n" << usageOf(name);
            out().flush();
            return 0;
        }
        // runCommand has cut the name off; it is put back in front because run expects it as its
        // first entry.
        return run(QStringList{name} + rest);
    };
}

int help()
{
    out() << "usage:\n"
          << usageLines() << "\n"
          << "kvllabel COMMAND --help tells the options of a command; kvllabel --version the "
             "version.\n\n"
          << exitStatusText();
    out().flush();
    return 0;
}

// The label was printed, but the status check before it failed ("10" for the check, "14" for
// its port), so the printer's state is not known: the answer is "NG" with those codes alone.
bool printedWithAWarning(const QStringList& codes)
{
    // An answer other than OK without codes tells no reason, so it counts as a failure. Without
    // this line the loop would have nothing to object to and the result would be true.
    if (codes.isEmpty())
        return false;
    // One other code is enough to make it a failure: {"10", "14"} is a warning, but "10" together
    // with a code that is neither is not.
    for (const QString& code : codes) {
        if (code != QLatin1String("10") && code != QLatin1String("14"))
            return false;
    }
    return true;
}

// Checks the command line, sets the queue in the environment, gives the control its folder and its
// surface, and then prints once with GetLabel. Standard output gets the answer on the first line,
// then the codes one a line, then the print job if there is one. The order of these steps matters,
// since codes raised by the folder must not mix with those of the label.
int printLabel(const QStringList& given)
{
    QCommandLineParser parser;
    // Adds the option to the parser and returns it as the key for isSet and value later on. All
    // options must be added before parseCommand runs, which takes an option it does not know for a
    // usage error.
    const auto value = [&parser](const QStringList& names, const char* description,
                                 const char* name) {
        const QCommandLineOption option(names, QString::fromLatin1(description),
                                        QString::fromLatin1(name));
        parser.addOption(option);
        return option;
    };
    const QCommandLineOption serialOption =
        value({QStringLiteral("serial")}, "The module's serial number.", "S");
    const QCommandLineOption qtyOption =
        value({QStringLiteral("qty"), QStringLiteral("n"), QStringLiteral("copies")},
              "The number of labels (default 1).", "N");
    const QCommandLineOption glassOption =
        value({QStringLiteral("glass")}, "The glass IDs, each ended by a semicolon.", "A;B;");
    const QCommandLineOption weightOption =
        value({QStringLiteral("weight")}, "The module's weight.", "W");
    const QCommandLineOption printerOption =
        value({QStringLiteral("d"), QStringLiteral("printer")},
              "The print queue for this label, as PRINTER=QUEUE (and before LPDEST).", "QUEUE");
    const QCommandLineOption outputOption = value(
        {QStringLiteral("output")}, "Draws the label into a PDF or PNG file instead.", "FILE");
    const QCommandLineOption dpiOption =
        value({QStringLiteral("dpi")},
              "The resolution of the file: 50 to 1200 (default 300), or printer for the queue's.",
              "N|printer");
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Also tells a scanner line that does "
                                                          "not open."));
    parser.addOption(verboseOption);
    const QString command = QStringLiteral("print");
    // Help and version end the command here, before the positional arguments are counted, so print
    // --help needs no FOLDER or MODEL.
    if (const std::optional<int> done =
            parseCommand(parser, command, given, usageOf(command) + "\n" + exitStatusText()))
        return *done;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return usageError(command, QStringLiteral("print takes a FOLDER and a MODEL"));
    const QString folder = positional[0];
    QString model = positional[1];
    QString serial = parser.value(serialOption);
    QString glass = parser.value(glassOption);
    QString weight = parser.value(weightOption);
    const bool verbose = parser.isSet(verboseOption);
    // Starts as true so that a command line without --qty passes with one label. toShort sets it
    // to false for a text that is no number or does not fit 16 bits: 40000 is refused, while 0 and
    // -1 go on to GetLabel.
    bool ok = true;
    qint16 qty = 1;
    if (parser.isSet(qtyOption))
        qty = parser.value(qtyOption).toShort(&ok);
    if (!ok)
        return usageError(command,
                          QStringLiteral("--qty needs a whole number from -32768 to 32767"));
    // An empty name counts as no file at all: the label then goes to the printer, and a --dpi
    // beside it is refused.
    const QString output = parser.value(outputOption);
    if (parser.isSet(dpiOption) && output.isEmpty())
        return usageError(
            command, QStringLiteral("--dpi sets the resolution of a preview: give --output too"));
    if (parser.isSet(printerOption)) {
        const QString queue = parser.value(printerOption);
        if (queue.isEmpty())
            return usageError(command, QStringLiteral("--printer needs the name of a queue"));
        // The print system takes LPDEST before PRINTER: the queue asked for must win.
        qunsetenv("LPDEST");
        // Changes the environment of this process only. It has to stand before the printer surface
        // is made below, so that the default printer is looked up with the new value.
        qputenv("PRINTER", queue.toUtf8());
    }

    noteJetDatabase(folder);
    // One label and the program ends: preparing it first (prepareLabel) would only add a
    // rehearsal of the same label.
    Korvel control;
    QStringList codes;
    // Connected before the folder is set, so that codes raised by setSetPath are caught as well.
    // The list then gathers the codes of the label in the order they are raised.
    QObject::connect(&control, &Korvel::OnErrNumber, [&codes](QString& code) { codes << code; });
    FailureReport failures(control);
    // Printing does not need the scanner line: its failure is only news when asked for.
    failures.setQuiet(!verbose);
    // Logging starts early only with --verbose; otherwise it is switched on after the folder is
    // set, so that the log does not tell of a scanner line either.
    if (verbose)
        Korvel::setLogging(true);
    control.setSetPath(folder);
    if (!codes.isEmpty()) {
        if (verbose) {
            err() << "kvllabel: scanner line not opened (code " << codes.join(QLatin1Char(','))
                  << ")\n";
            err().flush();
        }
        // Codes of the scanner line must not stay in the list: they would be printed below the
        // answer, and one other than "10" or "14" would turn a label printed with a warning from
        // exit status 3 into 1.
        codes.clear();
    }
    // From here on failures concern the label itself and are reported; what was noted while the
    // folder was set is dropped first.
    failures.setQuiet(false);
    failures.forget();
    Korvel::setLogging(true);

    // Where the label is drawn: a file when --output is given, else the default printer. Only the
    // printer branch sets printer, so a null pointer below means that the label went to a file.
    std::unique_ptr<render::QtSurface> surface;
    // The job the print system gave the label, told as lp tells it; owned by the control.
    const print::PrinterSurface* printer = nullptr;
    if (!output.isEmpty()) {
        QString problem;
        // Without --dpi previewDpi gets nullopt, which differs from an option given with an empty
        // value. It answers nullopt itself for a value it refuses, with the reason in problem.
        const std::optional<double> dpi =
            previewDpi(parser.isSet(dpiOption) ? std::optional<QString>(parser.value(dpiOption))
                                               : std::nullopt,
                       &problem);
        if (!dpi)
            return usageError(command, problem);
        // Only the part after the last dot counts, in either case: label.PDF and line.1.pdf both
        // make a PDF.
        const QString suffix = QFileInfo(output).suffix().toLower();
        if (suffix == QLatin1String("pdf"))
            surface = render::QtSurface::forPdf(output, *dpi);
        else if (suffix == QLatin1String("png"))
            surface = render::QtSurface::forPng(output, *dpi);
        else
            return usageError(command, QStringLiteral("--output must name a .pdf or .png file"));
    } else {
        std::unique_ptr<print::PrinterSurface> queue = print::PrinterSurface::forDefaultPrinter();
        // The plain pointer is taken before the move, which leaves queue null. It is used after
        // GetLabel to ask for the job and is valid only while the control keeps the surface.
        printer = queue.get();
        surface = std::move(queue);
    }
    control.setPrintingSurface(std::move(surface));

    QString answer;
    try {
        answer = control.GetLabel(model, serial, qty, glass, weight);
    } catch (const std::exception& e) {
        // The empty line stands in the place of the answer, so the codes begin on the second line
        // here too.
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
    // A job id of 0 or less means that the queue took no job, so no request line is told.
    if (printer && printer->lastJobId() > 0)
        out() << "request id is " << printer->lastQueue() << "-" << printer->lastJobId()
              << " (1 file(s))\n";
    if (answer == QLatin1String("OK"))
        return 0;
    // A label for a queue that never got a job was not printed, whatever the codes say.
    const bool handedOver = !printer || printer->lastJobId() > 0;
    // The condition covers both tests before the choice. With a job and only the code "10" the
    // status is 3; the same code without a job gives 1, and so does a job with some other code
    // beside it. For a file handedOver is true, so the codes alone decide.
    return handedOver && printedWithAWarning(codes) ? 3 : 1;
}

// The positional arguments of a command without options of its own, when there are count
// of them; else the exit status (help, version or a usage error).
std::variant<QStringList, int> positionalOnly(const QString& command, const QStringList& args,
                                              int count, const char* which)
{
    // This parser gets no options but the help and version that parseCommand adds, so an unknown
    // option ends in a usage error.
    QCommandLineParser parser;
    if (const std::optional<int> done = parseCommand(parser, command, args, usageOf(command)))
        return *done;
    const QStringList positional = parser.positionalArguments();
    // The count must match exactly. which completes the sentence: for status the message reads
    // "status takes a FOLDER".
    if (positional.size() != count)
        return usageError(command, command + QStringLiteral(" takes ") + QLatin1String(which));
    return positional;
}

int iniValue(const QStringList& given)
{
    // The variant holds either the arguments or an exit status; get_if gives a pointer only for
    // the latter, and then the command is over.
    const auto args =
        positionalOnly(QStringLiteral("ini"), given, 3, "a FILE, a SECTION and a KEY");
    if (const int* done = std::get_if<int>(&args))
        return *done;
    const QStringList& file = std::get<QStringList>(args);
    // The command line gives FILE, SECTION, KEY, but GetIniValue takes the section, the key and
    // then the file, hence the order 1, 2, 0.
    out() << settings::GetIniValue(file[1], file[2], file[0]) << "\n";
    return 0;
}

int status(const QStringList& given)
{
    const auto args = positionalOnly(QStringLiteral("status"), given, 1, "a FOLDER");
    if (const int* done = std::get_if<int>(&args))
        return *done;
    Korvel::setLogging(true);
    return runStatus(std::get<QStringList>(args).first());
}

// The window reports a model file that is not there only as one that it cannot open: name it.
void noteMissingModelFile(const QString& folder)
{
    // This only adds a hint on standard error. It returns nothing and lets no std::exception out,
    // so the models command goes on either way.
    try {
        const database::ModelStore store = lineStore(folder);
        // Only a store kept in a file is looked for on the disk; for another kind location() is
        // not tested as a path.
        if (store.isFile() && !QFileInfo(store.location()).isFile())
            err() << "kvllabel: there is no model database " << store.location()
                  << "; make one with:\n  kvllabel db init " << folder << "\n";
    } catch (const std::exception&) {
        // A store that cannot be named is the window's to report.
    }
}

// The notes about the database come before the test for a display, so they are told even where the
// window cannot open. Once SetModel has returned, the status is 0 whatever SelectModel gives, even
// an empty line.
int models(const QStringList& given, bool hasDisplay)
{
    const auto args = positionalOnly(QStringLiteral("models"), given, 1, "a FOLDER");
    if (const int* done = std::get_if<int>(&args))
        return *done;
    const QString folder = std::get<QStringList>(args).first();
    Korvel::setLogging(true);
    noteJetDatabase(folder);
    noteMissingModelFile(folder);
    // Without a display the window would wait for an operator who cannot see it.
    if (!hasDisplay) {
        err() << "kvllabel: the model window needs a display (DISPLAY or WAYLAND_DISPLAY)\n";
        return 2;
    }
    Korvel control;
    FailureReport failures(control);
    // The window does not need the scanner line.
    failures.setQuiet(true);
    // The folder must be set before SetModel. Reports are held back only for this step; a failure
    // in SetModel itself is told again.
    control.setSetPath(folder);
    failures.setQuiet(false);
    control.SetModel();
    out() << control.SelectModel() << "\n";
    return 0;
}

// The db commands read their arguments in one fixed form: "db", the verb, the positional
// arguments, then --service, --table, --columns and --strict, each when given.
int databaseCommand(const QStringList& args);

// Lets options stand anywhere on the command line and rebuilds the arguments in the order
// databaseCommand counts on. "db import --strict F x.csv" becomes {"db", "import", "F", "x.csv",
// "--strict"}, and --table=M becomes the two entries "--table" and "M".
int database(const QStringList& given)
{
    QCommandLineParser parser;
    const QCommandLineOption service(QStringLiteral("service"),
                                     QStringLiteral("The model server of this libpq service."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption table(
        QStringLiteral("table"),
        QStringLiteral("The model table of a database of the old system (default Master)."),
        QStringLiteral("NAME"));
    const QCommandLineOption columns(
        QStringLiteral("columns"),
        QStringLiteral("Its nine columns, in the order of the model's fields."),
        QStringLiteral("C1,...,C9"));
    const QCommandLineOption strict(
        QStringLiteral("strict"),
        QStringLiteral("Refuses the whole import for a repeated or blank model."));
    parser.addOptions({service, table, columns, strict});
    const QString command = QStringLiteral("db");
    if (const std::optional<int> done = parseCommand(parser, command, given, usageOf(command)))
        return *done;
    QStringList args = QStringList{command} + parser.positionalArguments();
    // Only options really given are appended, since the forms are told apart by the number of
    // entries. One given twice appears once, with its last value.
    for (const QCommandLineOption& option : {service, table, columns}) {
        if (parser.isSet(option))
            args << QStringLiteral("--") + option.names().first() << parser.value(option);
    }
    // Comes last because it has no value: between the pairs it would shift the names and values
    // after it.
    if (parser.isSet(strict))
        args << QStringLiteral("--strict");
    return databaseCommand(args);
}

int databaseCommand(const QStringList& args)
{
    // Asked before the length is checked, so a form with a service is not bound to have a folder
    // as its third entry.
    if (namesService(args))
        return runServerDatabase(args);
    // Guards the reads of args[1] and args[2] below. The message leaves out the leading "db".
    if (args.size() < 3)
        return usageError(QStringLiteral("db"), QStringLiteral("not a form of a db command: ") +
                                                    args.mid(1).join(QLatin1Char(' ')));
    const QString& verb = args[1];
    const QString& folder = args[2];
    if (verb == QLatin1String("convert"))
        return runConvert(args);
    if (verb == QLatin1String("import"))
        noteJetDatabase(folder);
    // The length is tested before args[3] is read. An Access file has its own import; any other
    // file name goes on to the CSV form below.
    if (verb == QLatin1String("import") && args.size() >= 4 && looksLikeAccessFile(args[3]))
        return runJetImport(args);
    try {
        // The exact length keeps stray entries out: init with an option or a second folder matches
        // no form and ends in the usage error at the bottom.
        if (verb == QLatin1String("init") && args.size() == 3) {
            modeltools::createModelDatabase(folder);
            out() << "created " << modelDatabasePath(folder) << "\n";
            return 0;
        }
        // takeFlag removes entries from the list it is given, so it works on a copy and the forms
        // below can still count args.
        QStringList csv = args;
        // Entry 4 is the first one after db, import, FOLDER and FILE. {"db", "import", "F",
        // "x.csv", "--strict"} shrinks to four entries and is taken below; with "--table" and "M"
        // left over there are six, and the CSV form is refused.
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
            // True when the index was added, false when it was there before. Both count as done
            // with status 0, so the command can be repeated.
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
        // A form that was understood but could not be carried out gives 1, unlike the 2 of a wrong
        // command line.
        return failed(e);
    }
    // Reached by an unknown verb and by a known one with the wrong number of entries.
    return usageError(QStringLiteral("db"), QStringLiteral("not a form of a db command: ") +
                                                args.mid(1).join(QLatin1Char(' ')));
}

} // namespace

// args begins with the command's name, not the program's. hasDisplay matters to the models command
// only.
int runCommand(const QStringList& args, bool hasDisplay)
{
    if (args.isEmpty())
        return usageError(QString(), QStringLiteral("no command given"));
    const QString& command = args[0];
    // Only as the first argument do these words mean the whole program; after a command's name
    // they are left to that command.
    if (command == QLatin1String("--help") || command == QLatin1String("-h"))
        return help();
    if (command == QLatin1String("--version")) {
        out() << versionText() << "\n";
        return 0;
    }
    // Each command reads its own options, after its name.
    using Run = std::function<int(const QStringList&)>;
    // Built in the call rather than kept as a constant, because the models entry carries
    // hasDisplay. A new command needs an entry here and its forms in usageLines.
    const QList<std::pair<const char*, Run>> commands = {
        {"print", printLabel},
        {"status", status},
        {"ini", iniValue},
        {"models", [hasDisplay](const QStringList& rest) { return models(rest, hasDisplay); }},
        {"db", database},
        {"journal", journalCommand(QStringLiteral("journal"), runJournal)},
        {"reprint", journalCommand(QStringLiteral("reprint"), runReprint)},
    };
    for (const auto& [name, run] : commands) {
        // mid(1) cuts the name off, so a command sees only what follows it.
        if (command == QLatin1String(name))
            return run(args.mid(1));
    }
    // The dash only chooses the wording: "--foo" is called an unknown option and "foo" an unknown
    // command, both with status 2.
    if (command.startsWith(QLatin1Char('-')))
        return usageError(QString(), QStringLiteral("unknown option '%1'").arg(command));
    return usageError(QString(), QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace kvl::tools
