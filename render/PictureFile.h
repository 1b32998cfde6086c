#pragma once

#include <QImage>
#include <QString>

namespace kvl::render
{

// Largest picture file a label loads. Pictures on labels are logos and marks of some hundred
// kilobytes; the bound keeps a wrong path (a huge or growing file) from taking the host's
// memory.
constexpr qint64 kMaxPictureFileBytes = 64 * 1024 * 1024;

// The picture in the file at path. The file must be a regular file (a FIFO, device or folder
// under the name is refused without waiting on it) of at most kMaxPictureFileBytes, in a
// format Qt reads; its content tells the format, the extension is only a hint. Throws
// SurfaceError otherwise.
QImage readPictureFile(const QString& path);

} // namespace kvl::render
