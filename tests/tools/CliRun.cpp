#include "tests/tools/CliRun.h"

#include "tests/support/TestFolder.h"

#include <QProcess>

namespace kvl::test
{

Run runProgram(const QString& program, const QStringList& args,
               const QProcessEnvironment& environment)
{
    QProcess p;
    if (!environment.isEmpty())
        p.setProcessEnvironment(environment);
    p.start(program, args);
    Run run;
    if (!p.waitForFinished(60000))
        return run;
    run.exitCode = p.exitCode();
    run.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (!run.lines.isEmpty() && run.lines.last().isEmpty())
        run.lines.removeLast();
    run.errors = QString::fromUtf8(p.readAllStandardError());
    return run;
}

Run kvllabel(const QStringList& args, const QProcessEnvironment& environment)
{
    return runProgram(binDir() + QStringLiteral("/kvllabel"), args, environment);
}

} // namespace kvl::test
