// kvllabel: the command line for line engineers. Prints or previews labels, runs the printer
// status check, creates and fills the model database, reads one info.ini value and opens the
// model-maintenance window.

#include "Commands.h"

#include <QApplication>
#include <QDir>
#include <QStringList>

#include <unistd.h>

int main(int argc, char** argv)
{
    // The label and the window need a GUI application; without a display, render offscreen.
    const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                            !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!hasDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Run from a service or a plain shell there is often no session runtime folder; give Qt a
    // private one so that it does not warn on every run.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime =
            QDir::tempPath() + QStringLiteral("/kvllabel-runtime-%1").arg(::getuid());
        if (QDir().mkpath(runtime) &&
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return kvl::tools::runCommand(args, hasDisplay);
}
