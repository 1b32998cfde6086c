#pragma once

#include <QtGlobal>

// Marks what the shared library kvllabel offers its hosts; everything else in it stays
// hidden, so that internal changes leave the library's interface as it is. The rooms are
// compiled with KVLLABEL_LIBRARY; a host's compiler sees the import side.
#if defined(KVLLABEL_LIBRARY)
#define KVLLABEL_EXPORT Q_DECL_EXPORT
#else
#define KVLLABEL_EXPORT Q_DECL_IMPORT
#endif
