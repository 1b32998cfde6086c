#pragma once

#include <QByteArrayView>

namespace kvl::control
{

// True when bytes is well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no character cut off at the end. NUL bytes are allowed.
bool isValidUtf8(QByteArrayView bytes);

// The same check without vector instructions; isValidUtf8 uses it where they are missing.
bool isValidUtf8Scalar(QByteArrayView bytes);

} // namespace kvl::control
