#pragma once

#include "common/FolderFiles.h"
#include "database/ModelStore.h"
#include "modeltools/ModelImport.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kvl::modeltools
{

// Creates the model database of the folder (modelDatabasePath) with an empty table Master of the
// nine text columns, compared without regard to ASCII letter case, and its unique index on
// Model. Refuses an existing file; a failure leaves no file behind. Throws ModelFileError.
void createModelDatabase(const QString& folder);

// Makes the empty table Master in the existing empty file at path, as createModelDatabase
// does. Throws DatabaseError.
void createMasterTable(const QString& path);

// Creates the empty table Master with its unique index on the server of a store. Refuses a
// server that has the table already, and leaves nothing behind on failure. Throws
// ModelFileError.
void createModelTable(const database::ModelStore& server);

// Adds the models of a comma-separated file (a header line naming the nine columns of Master,
// then one model per line) to the folder's model database, all of them or none: a malformed line or
// a model already in the table or earlier in the file throws ModelFileError naming the line,
// and the table stays as it was. Returns the number of models added.
int importModels(const QString& folder, const QString& csvPath);
// The same into any store.
int importModels(const database::ModelStore& store, const QString& csvPath);
// The same with repeated and blank models treated by rule (addModels).
ImportReport importModels(const database::ModelStore& store, const QString& csvPath,
                          RepeatRule rule);

// Copies every model of the folder's model database into the server of a store, all or none,
// as addModels does; the models are named by their row in the file. Returns the number copied.
int copyModels(const QString& folder, const database::ModelStore& server);

// Every row of Master in table order, the nine values as texts (a null column as "").
// Throws DatabaseError.
QList<QStringList> listModels(const QString& folder);
QList<QStringList> listModels(const database::ModelStore& store);

} // namespace kvl::modeltools
