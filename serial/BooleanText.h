#pragma once

#include <QString>

#include <optional>

namespace kvl::serial
{

// A Boolean switch of info.ini: True or False in any letter case, or a decimal number
// (non-zero is true, "1e3" and "-1" included). Blanks around it are allowed. Any other text,
// the empty one included, gives no value.
std::optional<bool> booleanFromText(const QString& text);

} // namespace kvl::serial
