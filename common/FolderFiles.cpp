#include "common/FolderFiles.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace kvl
{

QString iniFileName()
{
    return QStringLiteral("info.ini");
}

QString modelDatabaseFileName()
{
    return QStringLiteral("Korvel_DB.mdb");
}

QString folderFile(const QString& folder, const QString& name)
{
    const QString exact = folder + QLatin1Char('/') + name;
    struct stat info = {};
    if (::lstat(QFile::encodeName(exact).constData(), &info) == 0 || errno != ENOENT)
        return exact;
    // A folder copied from a system whose file names ignore letter case may hold INFO.INI or
    // Korvel_db.MDB: the one entry that matches so stands in for the name. With two or more
    // such entries none is preferred.
    DIR* dir = ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder));
    if (!dir)
        return exact;
    QString match;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString entryName = QFile::decodeName(entry->d_name);
        if (entryName.compare(name, Qt::CaseInsensitive) == 0) {
            match = entryName;
            ++matches;
        }
    }
    ::closedir(dir);
    return matches == 1 ? folder + QLatin1Char('/') + match : exact;
}

QString iniFilePath(const QString& folder)
{
    return folderFile(folder, iniFileName());
}

QString modelDatabasePath(const QString& folder)
{
    return folderFile(folder, modelDatabaseFileName());
}

} // namespace kvl
