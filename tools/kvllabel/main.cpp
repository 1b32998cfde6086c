// kvllabel: the command line for line engineers. Prints or previews labels, runs the printer
// status check, creates and fills the model database, reads one info.ini value and opens the
// model-maintenance window.

#include "Commands.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    // The label and the window need a GUI application; without a display, render offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return kvl::tools::runCommand(args);
}
