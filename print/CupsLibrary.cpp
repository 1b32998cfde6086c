#include "print/CupsLibrary.h"

#include "render/PrintingSurface.h"

#include <QString>

#include <dlfcn.h>

#include <mutex>

// The PPD interface of libcups is marked deprecated but is the one that reads a queue's stock.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kvl::label
{

namespace
{

constexpr const char* LibraryName = "libcups.so.2";

struct Loaded {
    CupsLibrary library;
    QString problem;
};

Loaded load()
{
    Loaded loaded;
    // Kept for the life of the process: the print system's library keeps its own state.
    void* handle = ::dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.problem = QString::fromLocal8Bit(::dlerror());
        return loaded;
    }
#define KVL_CUPS_LOOKUP(name)                                                                      \
    loaded.library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));             \
    if (!loaded.library.name) {                                                                    \
        loaded.problem =                                                                           \
            QStringLiteral("%1 has no %2").arg(QLatin1String(LibraryName), QLatin1String(#name));  \
        return loaded;                                                                             \
    }
    KVL_CUPS_FUNCTIONS(KVL_CUPS_LOOKUP)
#undef KVL_CUPS_LOOKUP
    return loaded;
}

} // namespace

const CupsLibrary& cups()
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.problem.isEmpty())
        throw SurfaceError(
            QStringLiteral("the print system's library cannot be loaded: %1").arg(loaded.problem));
    return loaded.library;
}

} // namespace kvl::label
