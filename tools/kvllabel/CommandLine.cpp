/*
 * Holds what the commands share: the two output streams, the reading of arguments, the wording of
 * results and the exit statuses 0, 1 and 2. A command first passes its arguments through
 * parseCommand and goes on only when that returns nullopt; otherwise the value is its exit status.
 * Results go to out() and complaints to err(), which buffer separately, so a flush stands where
 * their order matters.
 */
#include "CommandLine.h"

#include "common/FolderFiles.h"
#include "common/Version.h"
#include "settings/IniFile.h"

#include <cstdio>

namespace kvl::tools
{

QTextStream& out()
{
    // Built at the first call and kept until the program ends; text that nobody flushed is written
    // when the stream is destroyed at a normal exit.
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

QString versionText()
{
    return QStringLiteral("kvllabel ") + QString::fromLatin1(kvl::ProductVersion);
}

int usageError(const QString& command, const QString& problem)
{
    // Results still buffered go out first, so that on a shared terminal they stand before the
    // complaint.
    out().flush();
    const QString help =
        command.isEmpty() ? QStringLiteral("kvllabel --help") : "kvllabel " + command + " --help";
    err() << "kvllabel: " << problem << "\nTry '" << help << "' for more information.\n";
    err().flush();
    return 2;
}

std::optional<int> parseCommand(QCommandLineParser& parser, const QString& command,
                                const QStringList& args, const QString& usage)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Tells this help and ends."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Tells the version and ends."));
    parser.addOption(help);
    parser.addOption(version);
    // parse takes the first entry for the program's name and skips it, so a name is put before
    // args. Unlike process it returns on an error instead of ending the program. A failure here
    // wins over --help: an unknown option beside it still gives 2.
    if (!parser.parse(QStringList{QStringLiteral("kvllabel")} + args))
        return usageError(command, parser.errorText());
    if (parser.isSet(help)) {
        // Qt's own help names the program file and its positional arguments; the forms of the
        // command say more. Its option list follows them.
        const QString text = parser.helpText();
        // When the heading is not found, indexOf gives -1 and the usage forms are told alone.
        const qsizetype options = text.indexOf(QLatin1String("Options:"));
        out() << "usage:\n" << usage << "\n" << (options >= 0 ? text.mid(options) : QString());
        out().flush();
        return 0;
    }
    if (parser.isSet(version)) {
        out() << versionText() << "\n";
        out().flush();
        return 0;
    }
    return std::nullopt;
}

std::optional<QHash<QString, QString>> options(const QStringList& args, int from,
                                               const QStringList& known)
{
    QHash<QString, QString> result;
    // Steps over pairs: a name at i, its value at i + 1. The value is not looked at, so one that
    // begins with dashes is taken as it is.
    for (int i = from; i < args.size(); i += 2) {
        const QString name = args[i];
        if (!name.startsWith(QLatin1String("--")) || !known.contains(name.mid(2)) ||
            i + 1 >= args.size()) {
            err() << "kvllabel: unknown or incomplete option " << name << "\n";
            return std::nullopt;
        }
        result.insert(name.mid(2), args[i + 1]);
    }
    return result;
}

bool takeFlag(QStringList& args, int from, const QString& flag)
{
    bool found = false;
    // i stays where it is after a removal, because the next entry has moved into its place. From
    // {"--strict", "--table", "--strict"} with from 0, the first entry goes; then "--table" is
    // stepped over with its value, and the second "--strict" stays as that value.
    for (int i = from; i < args.size();) {
        if (args[i] == flag) {
            args.removeAt(i);
            found = true;
        } else {
            i += 2; // an option name and its value
        }
    }
    return found;
}

modeltools::RepeatRule repeatRule(bool strict)
{
    return strict ? modeltools::RepeatRule::Refuse : modeltools::RepeatRule::LeaveOut;
}

void listLeftOut(const QList<modeltools::LeftOutModel>& leftOut, const QString& source)
{
    for (const modeltools::LeftOutModel& model : leftOut)
        err() << "kvllabel: " << source << ": left out " << modeltools::describe(model) << "\n";
    err().flush();
}

int importedModels(const modeltools::ImportReport& report, const QString& source)
{
    listLeftOut(report.leftOut, source);
    out() << "imported " << report.added << " models";
    if (!report.leftOut.isEmpty())
        out() << "; " << report.leftOut.size() << " left out (listed on standard error)";
    out() << "\n";
    return 0;
}

int listRows(const QList<QStringList>& rows)
{
    for (const QStringList& row : rows)
        out() << row.join(QLatin1Char('\t')) << "\n";
    return 0;
}

int failed(const std::exception& e)
{
    err() << "kvllabel: " << e.what() << "\n";
    return 1;
}

database::ModelStore lineStore(const QString& folder)
{
    const QString ini = iniFilePath(folder);
    // The reader holds ini by reference, so it can only be called until lineStore returns.
    return database::ModelStore::forFolder(folder, [&ini](const QString& key) {
        return settings::GetIniValue(QStringLiteral("Database"), key, ini);
    });
}

} // namespace kvl::tools
