#pragma once

#include "database/ModelStore.h"
#include "modeltools/ModelImport.h"

#include <QCommandLineParser>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <exception>
#include <optional>

namespace kvl::tools
{

// Standard output and standard error: one stream each for all the commands, so that what
// they write comes out in the order written.
QTextStream& out();
QTextStream& err();

// The program's name and the one project version, as --version tells them.
QString versionText();

// A wrong command line: says what is wrong and where the help is, on standard error; returns
// the exit status of a usage error (2). command is "" for the program itself, or the command
// whose --help tells its forms ("print", "db").
int usageError(const QString& command, const QString& problem);

// Reads args, the arguments after the command's name, with parser, which holds the command's
// options (--name value and --name=value alike, options anywhere among the positional
// arguments); adds --help, -h and --version. Returns the exit status when the command is done
// already: 0 when the help (usage, then the options) or the version was written on standard
// output, 2 for a usage error. nullopt when the command is to run.
std::optional<int> parseCommand(QCommandLineParser& parser, const QString& command,
                                const QStringList& args, const QString& usage);

// Options of the form --name value from args[from] on, by name without the dashes. nullopt,
// said on standard error, for a name not known or one without a value; a name given twice
// keeps the last value.
std::optional<QHash<QString, QString>> options(const QStringList& args, int from,
                                               const QStringList& known);

// Removes the option flag (one without a value, such as --strict) from args[from] on, where
// it stands in the place of an option name; true when it was there.
bool takeFlag(QStringList& args, int from, const QString& flag);

// What --strict asks of an import: refuse it all for a repeated or blank model, rather than
// leave such models out.
modeltools::RepeatRule repeatRule(bool strict);

// Tells on standard output how many models an import added and how many it left out; each
// model left out is listed on standard error with its place in the source and why. Returns the
// exit status of success.
int importedModels(const modeltools::ImportReport& report, const QString& source);
// Lists the models that an import of source left out on standard error, one a line.
void listLeftOut(const QList<modeltools::LeftOutModel>& leftOut, const QString& source);
// Writes model rows on standard output, one a line, the values apart by tabs; returns the exit
// status of success.
int listRows(const QList<QStringList>& rows);

// The model store that section [Database] of the folder's info.ini names, read now. Throws
// database::DatabaseError for a Driver or Service that names no usable store.
database::ModelStore lineStore(const QString& folder);

// Says on standard error why a command failed; returns the exit status of a failed command.
int failed(const std::exception& e);

} // namespace kvl::tools
