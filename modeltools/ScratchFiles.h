#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace kvl::modeltools
{

// While alive, holds the folder against every other db init and db convert on it, which make
// their new model file in a scratch file beside Korvel_DB.mdb (Korvel_DB.mdb.XXXXXX.tmp) and
// rename it in. Without another holder, every such scratch file in the folder was left by a
// run that was interrupted. Throws ModelFileError when another run holds the folder.
class FolderWork
{
public:
    explicit FolderWork(const QString& folder);
    ~FolderWork();
    FolderWork(const FolderWork&) = delete;
    FolderWork& operator=(const FolderWork&) = delete;

    // Whether the folder could be held at all: a file system without locks holds nothing, and
    // then no scratch file may be taken for a left one.
    bool held() const { return m_fd >= 0; }

    // Removes the scratch files that interrupted runs left in the folder, with the journals
    // the engine kept beside them: only names of the form Korvel_DB.mdb.XXXXXX.tmp (six
    // letters or digits) and the same followed by "-journal", and only while held. Returns the
    // names removed.
    QStringList removeLeftScratchFiles() const;

private:
    QString m_folder;
    int m_fd = -1;
};

// The pattern of a scratch file's name for QTemporaryFile, beside the folder's model file.
QString scratchTemplate(const QString& folder);

// The permissions a new file gets from the process's umask: read and write for everyone that
// the umask leaves them to (0666 & ~umask).
QFileDevice::Permissions newFilePermissions();

} // namespace kvl::modeltools
