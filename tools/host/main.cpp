// kvllabel-host: a small host window that carries the control the way a line application does:
// it shows scans and error codes, prints labels and opens the maintenance window.

#include "HostWindow.h"

#include "control/Korvel.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The station keeps the control's log: on stderr, in the journal under systemd.
    kvl::Korvel::setLogging(true);
    kvl::tools::HostWindow window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    window.show();
    return app.exec();
}
