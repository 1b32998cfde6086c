#pragma once

#include "database/ModelStore.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kvl::modeltools
{

// One model read from an import source: the nine values of Master in table order, and where
// in the source it stands, for messages ("line 5" of a CSV file, "row 12" of a table).
struct SourceModel {
    int line = 0;
    QString place;
    QStringList values;
};

// Adds the models to table Master of the database file at databasePath, all of them or none:
// a blank model name, a model already in the table or one repeated among the models throws
// ModelFileError naming the source and the place of the model at fault (its line as line()),
// and the table stays as it was. Returns the number of models added. Shared by every import
// source so that all of them refuse the same models.
int addModels(const QString& databasePath, const QString& sourceName,
              const QList<SourceModel>& models);
// The same into any store; a server compares models as the file does, and a model that
// another writer stores meanwhile is refused as one already in the table.
int addModels(const database::ModelStore& store, const QString& sourceName,
              const QList<SourceModel>& models);

} // namespace kvl::modeltools
