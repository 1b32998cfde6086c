// The shared library kvllabel is made of the rooms' objects; this unit gives it its version,
// readable in the file itself.
#include "common/Version.h"

namespace kvl
{
extern const char* const libraryVersion;
const char* const libraryVersion = ProductVersion;
} // namespace kvl
