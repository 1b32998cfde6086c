#pragma once

#include <QString>
#include <QStringList>

namespace kvl::test
{

// How a command ended: its exit code (-1 when it did not start or end) and what it wrote.
struct CommandRun {
    int exitCode = -1;
    QString output;
};

// Runs a command of the machine (lpadmin, lpstat, pdfinfo, ...) to its end, killing it after
// 30 s. The output is its standard output, followed by its standard error when withErrors.
CommandRun runCommand(const QString& program, const QStringList& arguments, bool withErrors = true);

} // namespace kvl::test
