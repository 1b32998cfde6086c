/*
 * Runs an external command synchronously and returns its exit code and UTF-8 output; a failed
 * start or a timeout gives the default result, without any partial output.
 */
#include "tests/support/CommandRun.h"

#include <QProcess>

namespace kvl::test
{

CommandRun runCommand(const QString& program, const QStringList& arguments, bool withErrors)
{
    QProcess process;
    if (withErrors)
        process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

} // namespace kvl::test
