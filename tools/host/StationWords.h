#pragma once

#include <QString>

namespace kvl::tools
{

// What a code raised by the control means, in the operator's words (in the station's language,
// Korean in the source): the printer's conditions of a condition list ("용지 없음, 헤드 열림"),
// the meaning of an error code; "" for a text that is no code.
QString codeWords(const QString& code);

} // namespace kvl::tools
