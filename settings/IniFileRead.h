#pragma once

#include "common/FileStamp.h"
#include "settings/IniIndex.h"

#include <QByteArray>

#include <memory>

namespace kvl::settings
{

// One look at a settings file, as the reader and a label's version of the file take it.
struct SettingsFileRead {
    // A settings file is there: a regular file (a symbolic link followed) within the size cap.
    bool found = false;
    // Nothing wrote to the file while it was read: the same stamp before and after, and the
    // read found every byte that the stamp gives.
    bool steady = false;
    // Steady, and the last write and change lie the racy window before the read on a file
    // system with nanosecond stamps: these bytes are a complete version of the file.
    bool trusted = false;
    kvl::FileStamp stamp;
    // What was read; empty when the kept bytes of an unchanged file were used.
    QByteArray bytes;
    std::shared_ptr<const IniIndex> index; // null when no settings file is there
};

// The file at path: the kept bytes while its stamp stays as they were read at (one stat),
// else its bytes read afresh (and kept when trusted). A read that is not kept is indexed
// with scan. Throws std::bad_alloc for a file too large to hold.
SettingsFileRead readSettingsFile(const QByteArray& path, IniIndex::Scan scan);

} // namespace kvl::settings
