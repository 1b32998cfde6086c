// Linked into every test program, so that it also runs on its own from the build folder, as it
// does under ctest: without a display it draws offscreen, and Qt gets a private runtime folder.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace
{

struct TestEnvironment {
    TestEnvironment()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            QDir().mkpath(QStringLiteral(KVL_RUNTIME_DIR));
            QFile::setPermissions(QStringLiteral(KVL_RUNTIME_DIR), QFileDevice::ReadOwner |
                                                                       QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", KVL_RUNTIME_DIR);
        }
    }
};

// Before main, so before the application object reads the environment.
const TestEnvironment environment;

} // namespace
