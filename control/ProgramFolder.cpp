#include "control/ProgramFolder.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace kvl::control
{

QString programFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&programFolder), &info) != 0 && info.dli_fname) {
        const QFileInfo module(QString::fromLocal8Bit(info.dli_fname));
        // For code linked into the main program the loader may give a bare or relative name.
        if (module.isAbsolute() && module.exists())
            return module.canonicalPath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace kvl::control
