#pragma once

#include "serial/ReadPacer.h"

namespace kvl
{
class Korvel;
}

namespace kvl::control
{

// The wait of one control for the printer's reply, the system's kReplyWait until set. Not
// part of what a host sees: this header is not installed and the shared library does not
// export it; the control's tests run the logic around the wait on a short one.
struct KorvelWaits {
    [[gnu::visibility("hidden")]] static void setReplyWait(Korvel& control,
                                                           const serial::ReadWait& wait);
};

} // namespace kvl::control
