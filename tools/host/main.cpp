// kvllabel-host: the line station. It carries the control the way a line application does,
// prints a label for every scan and shows the line's state and its last labels.

#include "HostWindow.h"
#include "StationLanguage.h"

#include "common/Version.h"
#include "control/Korvel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>

#include <cstdio>
#include <optional>

namespace
{

// Reads the command line before any window: --help and --version need no display. The exit
// status when the program is done already, else nullopt with the line folder in *folder.
std::optional<int> readCommandLine(int argc, char** argv, QString* folder)
{
    QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvllabel-host"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kvl::ProductVersion));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The line station: carries the label control, prints a label for every "
                       "scanned module and opens the model window."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("The line folder with its info.ini (else the one "
                                                "used last)."),
                                 QStringLiteral("[FOLDER]"));
    // The options QApplication reads (-platform offscreen, -style Fusion, ...) are its own: read
    // past here, taken by QApplication later.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display",
                             "geometry", "title", "style", "stylesheet", "qmljsdebugger"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    if (!parser.parse(QCoreApplication::arguments()) || parser.positionalArguments().size() > 1) {
        const QString problem = parser.errorText().isEmpty() ? QStringLiteral("one FOLDER at most")
                                                             : parser.errorText();
        std::fprintf(stderr,
                     "kvllabel-host: %s\nTry 'kvllabel-host --help' for more information.\n",
                     qPrintable(problem));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("kvllabel-host %s\n", kvl::ProductVersion);
        return 0;
    }
    *folder = parser.positionalArguments().value(0);
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QString folder;
    if (const std::optional<int> done = readCommandLine(argc, argv, &folder))
        return *done;
    QApplication app(argc, argv);
    // The window in the language of the operator's locale: English where asked, else Korean.
    kvl::tools::installStationTranslation(QLocale());
    // The station keeps the control's log: on stderr, in the journal under systemd.
    kvl::Korvel::setLogging(true);
    // Without a folder on its command line the station opens the line it had last.
    QSettings remembered(QStringLiteral("KvlLabel"), QStringLiteral("kvllabel-host"));
    if (folder.isEmpty())
        folder = remembered.value(QStringLiteral("folder")).toString();
    kvl::tools::HostWindow window(folder);
    // The model too, for the line it was chosen on.
    if (window.control()->SetPath() == remembered.value(QStringLiteral("folder")).toString() &&
        window.chosenModel().isEmpty())
        window.setChosenModel(remembered.value(QStringLiteral("model")).toString());
    window.show();
    const int status = app.exec();
    remembered.setValue(QStringLiteral("folder"), window.control()->SetPath());
    remembered.setValue(QStringLiteral("model"), window.chosenModel());
    return status;
}
