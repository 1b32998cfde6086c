/*
 * Reads a table of a Jet file as models and either adds them to a store or replaces a folder's own
 * Jet database by a new one. modelsFromJet does the reading for both uses; addModels then treats
 * repeated and blank models. A conversion builds the new database in a scratch file, reads it back
 * against the source, gives the Jet file its second name and then renames the scratch file into
 * place. Until that rename the database name still holds the Jet file, so a failure before it
 * leaves the old data in use.
 */
#include "modeltools/JetImport.h"

#include "database/Connection.h"
#include "database/Recordset.h"
#include "modeltools/JetFile.h"
#include "modeltools/ModelFile.h"
#include "modeltools/ModelFileError.h"
#include "modeltools/ModelIndex.h"
#include "modeltools/ScratchFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl::modeltools
{

namespace
{

QString backupPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".jet");
}

// exists() follows a symbolic link and is false for one whose target is gone, so isSymLink() is
// asked too: such a name is taken as well.
bool nameTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// True when both names hold the same file: the second name that an interrupted conversion
// gave the Jet file before the new database took the first.
bool sameFile(const QString& a, const QString& b)
{
    struct stat first {
    };
    struct stat second {
    };
    // lstat() does not follow links, so a symbolic link as the second name counts as a different
    // file, and so does a name that does not exist.
    if (::lstat(QFile::encodeName(a).constData(), &first) != 0 ||
        ::lstat(QFile::encodeName(b).constData(), &second) != 0 || !S_ISREG(second.st_mode))
        return false;
    if (first.st_dev == second.st_dev && first.st_ino == second.st_ino)
        return true;
    // What remains is the copy made where a hard link fails: it has an inode of its own and is
    // recognised by size and then by content.
    if (first.st_size != second.st_size)
        return false;
    QFile one(a);
    QFile two(b);
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly))
        return false;
    // Sizes are equal here, so both files run out together; 2.5 MiB take three reads of up to 1
    // MiB.
    while (!one.atEnd())
        if (one.read(1 << 20) != two.read(1 << 20))
            return false;
    return true;
}

// Every row of Master of the file at path, in table order.
QList<QStringList> storedRows(const QString& path)
{
    database::Connection connection;
    connection.setMode(database::adModeRead);
    connection.Open(database::connectionStringFor(path));
    // Naming the columns puts the values of a row in Master's order, and rowid order lets
    // verifyCopy compare row i with model i.
    database::Recordset rows;
    rows.Open(QStringLiteral("select %1 from Master order by rowid")
                  .arg(database::masterColumns().join(QStringLiteral(", "))),
              connection);
    QList<QStringList> result;
    for (int r = 0; r < rows.RecordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < rows.FieldCount(); ++f)
            row << rows.Value(r, f).toString();
        result << row;
    }
    rows.Close();
    connection.Close();
    return result;
}

// The new file must hold exactly the source's models before it takes the old file's name.
void verifyCopy(const QString& path, const QString& source, const QList<SourceModel>& models)
{
    const QList<QStringList> stored = storedRows(path);
    // The count comes first: it catches missing and surplus rows, and it keeps stored[i] in range
    // in the loop below.
    if (stored.size() != models.size())
        throw ModelFileError(QStringLiteral("the new database holds %1 models, %2 has %3; "
                                            "nothing was changed")
                                 .arg(stored.size())
                                 .arg(source)
                                 .arg(models.size()),
                             0);
    for (qsizetype i = 0; i < models.size(); ++i)
        for (qsizetype c = 0; c < database::masterColumns().size(); ++c)
            if (stored[i].value(c) != models[i].values.value(c))
                throw ModelFileError(
                    QStringLiteral("%1: %2: the column %3 reads back as \"%4\", not \"%5\"; "
                                   "nothing was changed")
                        .arg(source, models[i].place, database::masterColumns()[c],
                             stored[i].value(c), models[i].values.value(c)),
                    models[i].line);
}

// The models that an import added: those it did not leave out, in source order.
QList<SourceModel> keptModels(const QList<SourceModel>& models, const QList<LeftOutModel>& leftOut)
{
    QList<SourceModel> kept;
    // One pass is enough as long as leftOut is in source order too: next moves on only at a match.
    // With rows 1 to 3 and row 2 left out, rows 1 and 3 are kept and next ends at 1.
    qsizetype next = 0;
    for (const SourceModel& model : models) {
        if (next < leftOut.size() && leftOut[next].place == model.place) {
            ++next;
            continue;
        }
        kept << model;
    }
    return kept;
}

// Asks the system to write the folder's entries to disk, so that the rename is not just in memory.
// A folder that cannot be opened is passed over, as the new database is already in place.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Gives the Jet file its second name without ever removing the first. A hard link needs no
// copy; where the file system has none, a copy is made.
void keepOriginal(const QString& databasePath, const QString& keptAs)
{
    const QByteArray from = QFile::encodeName(databasePath);
    const QByteArray to = QFile::encodeName(keptAs);
    if (::link(from.constData(), to.constData()) == 0)
        return;
    // errno is saved at once, since the copy may change it. EEXIST ends the attempt without a
    // copy: something has taken the name since convertJetDatabase looked.
    const int error = errno;
    if (error == EEXIST || !QFile::copy(databasePath, keptAs))
        throw ModelFileError(
            QStringLiteral("cannot keep %1 as %2: %3; nothing was changed")
                .arg(databasePath, keptAs, QString::fromLocal8Bit(std::strerror(error))),
            0);
}

} // namespace

QList<SourceModel> modelsFromJet(const QString& jetPath, const QString& table,
                                 const QStringList& sourceColumns)
{
    const QStringList& master = database::masterColumns();
    if (!sourceColumns.isEmpty() && sourceColumns.size() != master.size())
        throw JetError(QStringLiteral("%1 source columns named, Master has %2: %3")
                           .arg(sourceColumns.size())
                           .arg(master.size())
                           .arg(master.join(QStringLiteral(","))));
    const JetFile file(jetPath);
    JetRows rows;
    try {
        rows = file.read(table, sourceColumns.isEmpty() ? master : sourceColumns);
    } catch (const JetError& e) {
        // The hint to name columns helps only where Master's own names were looked for and one was
        // missing. That case is recognised by the text of the error, so the words " no column "
        // must stay in JetFile's message.
        if (!sourceColumns.isEmpty() || !QString::fromUtf8(e.what()).contains(" no column "))
            throw;
        throw JetError(QString::fromUtf8(e.what()) +
                       QStringLiteral("; name the source columns for %1 with --columns")
                           .arg(master.join(QStringLiteral(","))));
    }
    QList<SourceModel> models;
    models.reserve(rows.rows.size());
    int line = 0;
    for (QStringList& values : rows.rows) {
        ++line;
        // The 1-based row number goes into both line and place; keptModels tells models apart by
        // place, so it must differ from row to row.
        models << SourceModel{line, QStringLiteral("row %1 of the table %2").arg(line).arg(table),
                              std::move(values)};
    }
    return models;
}

int importJetModels(const QString& folder, const QString& jetPath, const QString& table,
                    const QStringList& sourceColumns)
{
    return importJetModels(database::ModelStore::file(modelDatabasePath(folder)), jetPath, table,
                           sourceColumns);
}

// modelsFromJet returns before addModels is called, so a Jet file that cannot be read fails before
// the store is touched.
int importJetModels(const database::ModelStore& store, const QString& jetPath, const QString& table,
                    const QStringList& sourceColumns)
{
    return addModels(store, jetPath, modelsFromJet(jetPath, table, sourceColumns));
}

ImportReport importJetModels(const database::ModelStore& store, const QString& jetPath,
                             const QString& table, const QStringList& sourceColumns,
                             RepeatRule rule)
{
    return addModels(store, jetPath, modelsFromJet(jetPath, table, sourceColumns), rule);
}

JetConversion convertJetDatabase(const QString& folder, const QString& table,
                                 const QStringList& sourceColumns, RepeatRule rule)
{
    const QString database = modelDatabasePath(folder);
    if (!QFileInfo(database).isFile())
        throw ModelFileError(QStringLiteral("%1 not found").arg(database), 0);
    JetConversion result;
    result.keptAs = backupPath(database);
    // Held to the end, so that no other run takes this one's scratch file for a left one.
    const FolderWork work(folder);
    result.removed = work.removeLeftScratchFiles();
    if (jetFormatOf(database) == JetFormat::NotJet) {
        // Already converted, or never a Jet file: it must open as the model database, and
        // one made before the unique index gets it now.
        listModels(folder);
        result.indexAdded = addModelIndex(database);
        return result;
    }
    // True when an earlier run stopped between keeping the Jet file and the rename. This run then
    // goes on with that second name instead of refusing it as taken.
    const bool keptBefore = sameFile(database, result.keptAs);
    if (!keptBefore && nameTaken(result.keptAs))
        throw ModelFileError(QStringLiteral("%1 already exists; move it away, then convert "
                                            "again; nothing was changed")
                                 .arg(result.keptAs),
                             0);

    const QList<SourceModel> models = modelsFromJet(database, table, sourceColumns);

    QTemporaryFile scratch(scratchTemplate(folder));
    if (!scratch.open())
        throw ModelFileError(
            QStringLiteral("cannot create a file in %1: %2").arg(folder, scratch.errorString()), 0);
    const QString scratchPath = scratch.fileName();
    // Closing leaves the file on disk under its name for the database to open; the QTemporaryFile
    // removes it if a step below throws.
    scratch.close();
    createMasterTable(scratchPath);
    const ImportReport report =
        addModels(database::ModelStore::file(scratchPath), database, models, rule);
    result.models = report.added;
    result.leftOut = report.leftOut;
    // The source is compared without the models left out: of 10 rows with 2 left out, the new file
    // must hold 8.
    verifyCopy(scratchPath, database, keptModels(models, report.leftOut));
    // A temporary file is made for its owner alone; the new database takes over the permissions of
    // the file it replaces.
    QFile::setPermissions(scratchPath, QFileInfo(database).permissions());

    if (!keptBefore)
        keepOriginal(database, result.keptAs);
    // rename() replaces the name in one step: Korvel_DB.mdb is the Jet file until it is the
    // new one.
    if (::rename(QFile::encodeName(scratchPath).constData(),
                 QFile::encodeName(database).constData()) != 0) {
        // errno is read before the removal can change it. The second name is taken away again only
        // if this run made it.
        const int error = errno;
        if (!keptBefore)
            QFile::remove(result.keptAs);
        throw ModelFileError(QStringLiteral("cannot put the new database in place of %1: %2; "
                                            "nothing was changed")
                                 .arg(database, QString::fromLocal8Bit(std::strerror(error))),
                             0);
    }
    scratch.setAutoRemove(false);
    syncFolder(folder);
    result.converted = true;
    return result;
}

} // namespace kvl::modeltools
