#include "modeltools/ModelImport.h"

#include "database/Connection.h"
#include "database/MasterSchema.h"
#include "database/Transaction.h"
#include "modeltools/ModelFileError.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace kvl::modeltools
{

namespace
{

[[noreturn]] void refuse(const QString& sourceName, const SourceModel& model, const QString& why)
{
    throw ModelFileError(QStringLiteral("%1: %2: %3").arg(sourceName, model.place, why),
                         model.line);
}

// The start of a long model, enough to find it by.
QString shortened(const QString& model)
{
    const int shown = 40;
    return model.size() <= shown ? model : model.left(shown) + QStringLiteral("...");
}

[[noreturn]] void failed(const QSqlQuery& query)
{
    throw database::DatabaseError(
        QStringLiteral("Statement failed: %1").arg(query.lastError().text()));
}

// A transaction whose changes outgrow the page cache writes them into the file before its
// commit, and from then on holds the file's exclusive lock: every reader, a line's label
// among them, is refused until the commit, which for a large import is far beyond a label's
// busy wait. Kept in memory, the changes reach the file only in the commit's own short write,
// while readers go on reading the file as it was. The memory is the size of the changes, a few
// tens of megabytes for a few hundred thousand models. The file's journal mode is left alone:
// a file in write-ahead mode never keeps readers out anyway.
void keepChangesInMemory(database::Connection& connection)
{
    QSqlQuery pragma(connection.database());
    if (!pragma.exec(QStringLiteral("pragma cache_spill = off")))
        failed(pragma);
}

} // namespace

int addModels(const QString& databasePath, const QString& sourceName,
              const QList<SourceModel>& models)
{
    return addModels(database::ModelStore::file(databasePath), sourceName, models);
}

int addModels(const database::ModelStore& store, const QString& sourceName,
              const QList<SourceModel>& models)
{
    return addModels(store, sourceName, models, RepeatRule::Refuse).added;
}

QString describe(const LeftOutModel& model)
{
    return QStringLiteral("%1: %2").arg(model.place, model.reason);
}

ImportReport addModels(const database::ModelStore& store, const QString& sourceName,
                       const QList<SourceModel>& models, RepeatRule rule,
                       const std::function<void(int added)>& progress)
{
    const qsizetype columnCount = database::masterColumns().size();
    const QString blank = QStringLiteral("the model name is empty");
    auto isBlank = [](const SourceModel& model) {
        return model.values.first().trimmed().isEmpty();
    };
    for (const SourceModel& model : models) {
        if (model.values.size() != columnCount)
            refuse(
                sourceName, model,
                QStringLiteral("%1 values, expected %2").arg(model.values.size()).arg(columnCount));
        if (rule == RepeatRule::Refuse && isBlank(model))
            refuse(sourceName, model, blank);
        // Refused here, before anything is written, rather than by the server's index in the
        // middle of the import.
        const qsizetype bytes = store.isFile() ? 0 : model.values.first().toUtf8().size();
        if (bytes > database::serverModelBytes)
            refuse(sourceName, model,
                   QStringLiteral("the model \"%1\" is %2 bytes long; the model server takes "
                                  "models of at most %3 bytes")
                       .arg(shortened(model.values.first()))
                       .arg(bytes)
                       .arg(database::serverModelBytes));
    }

    database::Connection connection;
    connection.setMode(database::adModeReadWrite);
    connection.Open(store.connectionString());
    if (store.isFile())
        keepChangesInMemory(connection);

    // Each statement is prepared once for all models: with the index on Model every duplicate
    // test is an index look-up, and the import grows with the number of models. They outlive
    // the transaction: the server refuses to free a statement while a failed transaction is
    // open ("current transaction is aborted"), so they are freed after its rollback.
    QSqlQuery lookup(connection.database());
    lookup.setForwardOnly(true);
    QSqlQuery insert(connection.database());
    if (!lookup.prepare(database::selectModelSql(store.dialect())))
        failed(lookup);
    if (!insert.prepare(database::insertModelSql()))
        failed(insert);

    // On the file the write lock is taken before the duplicate tests, so no other writer can
    // add one of these models between a test and its insertion; on the server the unique index
    // refuses such a model at its insertion.
    ImportReport report;
    database::inTransaction(connection, [&] {
        // The texts this import stored, with their places, to tell a repeat within the source
        // from a model that was already in the table. The store's own lookup decides what
        // counts as the same model, as it does for a label.
        QHash<QString, QString> storedAt;
        for (const SourceModel& model : models) {
            const QString& name = model.values.first();
            if (isBlank(model)) {
                report.leftOut << LeftOutModel{model.line, model.place, name, blank};
                continue;
            }
            lookup.bindValue(0, name);
            if (!lookup.exec())
                failed(lookup);
            bool found = false;
            bool before = false; // in the table before this import
            QString earlier;
            while (lookup.next()) {
                found = true;
                const QString place = storedAt.value(lookup.value(0).toString());
                if (place.isEmpty())
                    before = true;
                else if (earlier.isEmpty())
                    earlier = place;
            }
            lookup.finish();
            const QString already =
                QStringLiteral("the model \"%1\" is already in the database").arg(name);
            if (found && before)
                refuse(sourceName, model, already);
            if (found) {
                const QString repeats =
                    QStringLiteral("the model \"%1\" repeats %2").arg(name, earlier);
                if (rule == RepeatRule::Refuse)
                    refuse(sourceName, model, repeats);
                report.leftOut << LeftOutModel{model.line, model.place, name, repeats};
                continue;
            }
            for (int i = 0; i < columnCount; ++i) {
                // A missing value is stored as an empty text, never as a null column.
                const QString& value = model.values[i];
                insert.bindValue(i, value.isNull() ? QString::fromLatin1("") : value);
            }
            if (!insert.exec()) {
                if (database::isDuplicateKey(insert.lastError()))
                    refuse(sourceName, model, already);
                failed(insert);
            }
            storedAt.insert(name, model.place);
            ++report.added;
            if (progress && report.added % progressStep == 0)
                progress(report.added);
        }
    });
    lookup.finish();
    insert.finish();
    return report;
}

} // namespace kvl::modeltools
