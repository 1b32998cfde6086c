#pragma once

#include <QString>

namespace kvl::control
{

// The folder of the loaded kvllabel library (or of the program it is linked into).
QString programFolder();

} // namespace kvl::control
