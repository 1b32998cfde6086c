/*
 * Makes the table Master in a new file or on a server, fills it from a CSV file or from a folder's
 * database, and reads its rows back. Models from either source are gathered as a complete list,
 * with values in Master's column order, before addModels gets them, so a fault in the source shows
 * before the target is touched. The folder overloads of importModels and listModels turn the
 * folder into the store of its database file and then share the code for any store.
 */
#include "modeltools/ModelFile.h"

#include "database/Connection.h"
#include "database/MasterSchema.h"
#include "database/Recordset.h"
#include "database/Transaction.h"
#include "modeltools/ModelCsv.h"
#include "modeltools/ModelFileError.h"
#include "modeltools/ModelImport.h"
#include "modeltools/ScratchFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace kvl::modeltools
{

namespace
{

void requireFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        throw ModelFileError(QStringLiteral("folder not found: %1").arg(folder), 0);
}

// For each column of Master in table order, its position in the file's header.
QList<int> headerOrder(const CsvRecord& header)
{
    const QStringList& columns = database::masterColumns();
    const QString expected = columns.join(QStringLiteral(","));
    // refuse always throws, so the checks below need no return after it, and order[column] is not
    // reached with a negative index.
    auto refuse = [&](const QString& why) {
        throw ModelFileError(QStringLiteral("line %1: %2; the header line names the columns %3")
                                 .arg(header.line)
                                 .arg(why, expected),
                             header.line);
    };
    if (header.fields.size() != columns.size())
        refuse(QStringLiteral("the header has %1 fields, not %2")
                   .arg(header.fields.size())
                   .arg(columns.size()));
    // order[c] is the field that holds column c: if the third name in the header is Master's first
    // column, order[0] is 2. The count is right, each name is known and none comes twice, so no -1
    // is left at the end.
    QList<int> order(columns.size(), -1);
    for (int i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields[i].trimmed();
        const qsizetype column = database::masterColumnIndex(name);
        if (column < 0)
            refuse(QStringLiteral("\"%1\" is not a column of Master").arg(name));
        if (order[column] >= 0)
            refuse(QStringLiteral("the column %1 is named twice").arg(columns[column]));
        order[column] = i;
    }
    return order;
}

void run(database::Connection& connection, const QString& sql, const QVariantList& values = {})
{
    database::Recordset statement;
    statement.Open(sql, connection, database::adOpenStatic, database::adLockOptimistic, -1, values);
}

} // namespace

// Runs the statements in the order in which createMasterSql lists them. The connection is closed
// before the return, as callers go on to rename the file.
void createMasterTable(const QString& path)
{
    database::Connection connection;
    connection.Open(database::connectionStringFor(path));
    for (const QString& statement : database::createMasterSql(database::Dialect::File))
        run(connection, statement);
    connection.Close();
}

void createModelDatabase(const QString& folder)
{
    requireFolder(folder);
    const QString target = modelDatabasePath(folder);
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink())
        throw ModelFileError(QStringLiteral("%1 already exists; it is left as it is").arg(target),
                             0);

    // The table is made in a file of its own beside the target and renamed into place only
    // when complete, so a failure never leaves a half-made database under the target's name.
    const FolderWork work(folder);
    // Done before this run makes its own scratch file, so the removal cannot meet it.
    work.removeLeftScratchFiles();
    QTemporaryFile scratch(scratchTemplate(folder));
    if (!scratch.open())
        throw ModelFileError(
            QStringLiteral("cannot create a file in %1: %2").arg(folder, scratch.errorString()), 0);
    const QString scratchPath = scratch.fileName();
    // Closing leaves the empty file under its name for createMasterTable; if a later step throws,
    // scratch removes it on the way out.
    scratch.close();

    try {
        createMasterTable(scratchPath);
    } catch (const database::DatabaseError& e) {
        throw ModelFileError(
            QStringLiteral("cannot create %1: %2").arg(target, QString::fromStdString(e.what())),
            0);
    }

    // As any new file of the user's: the scratch file itself is made for the user alone.
    QFile::setPermissions(scratchPath, newFilePermissions());
    // Renaming refuses an existing target, so a file made meanwhile by someone else stays.
    if (!QFile::rename(scratchPath, target))
        throw ModelFileError(
            QStringLiteral("cannot create %1: the name is taken or the folder refuses it")
                .arg(target),
            0);
    // The file now bears the target's name, so the automatic removal is called off.
    scratch.setAutoRemove(false);
}

void createModelTable(const database::ModelStore& server)
{
    if (server.isFile())
        throw ModelFileError(QStringLiteral("a table on a server needs a service"), 0);
    try {
        // Opened inside the try, so that a failure to connect gets the same message, with the
        // server's description, as a failed statement.
        database::Connection connection;
        connection.setMode(database::adModeReadWrite);
        connection.Open(server.connectionString());
        // The creation is one transaction: a failure leaves neither table nor index.
        database::inTransaction(connection, [&] {
            // Looked up within the transaction that creates the table. Names are compared in lower
            // case, so MASTER is found as well as Master, but only in the current schema.
            database::Recordset existing;
            existing.Open(QStringLiteral("select count(*) from information_schema.tables where "
                                         "table_schema = current_schema() and "
                                         "lower(table_name) = 'master'"),
                          connection);
            if (existing.Value(0).toInt() > 0)
                throw ModelFileError(QStringLiteral("the table Master already exists in %1; it "
                                                    "is left as it is")
                                         .arg(server.describe()),
                                     0);
            for (const QString& statement : database::createMasterSql(database::Dialect::Server))
                run(connection, statement);
        });
    } catch (const ModelFileError&) {
        // The refusal above is complete as it stands and passes without the prefix that database
        // errors get below.
        throw;
    } catch (const database::DatabaseError& e) {
        throw ModelFileError(QStringLiteral("cannot create the table Master in %1: %2")
                                 .arg(server.describe(), QString::fromStdString(e.what())),
                             0);
    }
}

int importModels(const QString& folder, const QString& csvPath)
{
    return importModels(database::ModelStore::file(modelDatabasePath(folder)), csvPath);
}

// The plain count has no room to report models left out, so this form uses the rule that refuses
// them.
int importModels(const database::ModelStore& store, const QString& csvPath)
{
    return importModels(store, csvPath, RepeatRule::Refuse).added;
}

ImportReport importModels(const database::ModelStore& store, const QString& csvPath,
                          RepeatRule rule)
{
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly))
        throw ModelFileError(QStringLiteral("cannot read %1: %2").arg(csvPath, file.errorString()),
                             0);
    const QByteArray bytes = file.readAll();
    file.close();

    QList<SourceModel> models;
    try {
        const QList<CsvRecord> records = parseCsv(bytes);
        if (records.isEmpty())
            throw ModelFileError(QStringLiteral("line 1: the file has no header line; it "
                                                "names the columns %1")
                                     .arg(database::masterColumns().join(QStringLiteral(","))),
                                 1);
        const QList<int> order = headerOrder(records.first());
        for (qsizetype r = 1; r < records.size(); ++r) {
            const CsvRecord& record = records[r];
            // A trailing comma counts as one more, empty field: with nine columns such a line has
            // ten and is refused.
            if (record.fields.size() != order.size())
                throw ModelFileError(QStringLiteral("line %1: %2 fields, expected %3")
                                         .arg(record.line)
                                         .arg(record.fields.size())
                                         .arg(order.size()),
                                     record.line);
            SourceModel model{record.line, QStringLiteral("line %1").arg(record.line), {}};
            // Puts the fields into Master's order whatever the order of the file: with order[0] =
            // 2 the third field becomes the first value.
            for (int position : order)
                model.values << record.fields[position];
            models << model;
        }
    } catch (const ModelFileError& e) {
        throw ModelFileError(csvPath + QStringLiteral(": ") + QString::fromStdString(e.what()),
                             e.line());
    }
    return addModels(store, csvPath, models, rule);
}

int copyModels(const QString& folder, const database::ModelStore& server)
{
    if (server.isFile())
        throw ModelFileError(QStringLiteral("models are copied to a server, named by a service"),
                             0);
    QList<SourceModel> models;
    // A stored model has no line in a text file, so its 1-based row number serves as line and
    // place. Values are passed on in the order of select *, which must be the column order of
    // Master.
    for (const QStringList& values : listModels(folder)) {
        const int row = int(models.size()) + 1;
        models << SourceModel{row, QStringLiteral("row %1").arg(row), values};
    }
    return addModels(server, modelDatabasePath(folder), models);
}

QList<QStringList> listModels(const QString& folder)
{
    return listModels(database::ModelStore::file(modelDatabasePath(folder)));
}

QList<QStringList> listModels(const database::ModelStore& store)
{
    database::Connection connection;
    // Declared after the connection, so it is destroyed before it, also when an exception leaves
    // the function.
    database::Recordset rows;
    database::openModelQuery(connection, rows, store, QStringLiteral("select * from Master"));
    QList<QStringList> models;
    const int count = rows.RecordCount();
    const int fields = rows.FieldCount();
    for (int r = 0; r < count; ++r) {
        QStringList row;
        for (int f = 0; f < fields; ++f)
            row << rows.Value(r, f).toString();
        models << row;
    }
    return models;
}

} // namespace kvl::modeltools
