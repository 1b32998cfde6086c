#pragma once

#include "modeltools/ModelImport.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kvl::modeltools
{

// The models of a table of a Jet 3, Jet 4 or ACE file, as rows of Master: the nine columns of
// Master taken by name ignoring case, or the nine source columns named in sourceColumns (in
// Master's order; a source column may be named twice). Null values become empty texts. Throws
// JetError.
QList<SourceModel> modelsFromJet(const QString& jetPath,
                                 const QString& table = QStringLiteral("Master"),
                                 const QStringList& sourceColumns = QStringList());

// Adds the models of a Jet or ACE file's table to FOLDER/Korvel_DB.mdb, all or none, refusing
// the models that every import refuses. Returns the number of models added.
int importJetModels(const QString& folder, const QString& jetPath,
                    const QString& table = QStringLiteral("Master"),
                    const QStringList& sourceColumns = QStringList());
// The same into any store.
int importJetModels(const database::ModelStore& store, const QString& jetPath,
                    const QString& table = QStringLiteral("Master"),
                    const QStringList& sourceColumns = QStringList());
// The same with repeated and blank models treated by rule (addModels).
ImportReport importJetModels(const database::ModelStore& store, const QString& jetPath,
                             const QString& table, const QStringList& sourceColumns,
                             RepeatRule rule);

// What convertJetDatabase did.
struct JetConversion {
    bool converted = false;  // false: the folder's database was no Jet file
    bool indexAdded = false; // a model database without the unique index on Model got it
    int models = 0;
    QString keptAs;              // where the Jet file now is
    QList<LeftOutModel> leftOut; // the rows of the table that the new database does not hold
    QStringList removed;         // scratch files that interrupted runs had left, now removed
};

// Turns the folder's own Jet Korvel_DB.mdb into the model database file in place, with
// repeated and blank models treated by rule (addModels). The new file is written beside the
// old one and checked against it (row count and every value of the rows kept); then
// the Jet file is kept as Korvel_DB.mdb.jet and the new file renamed over Korvel_DB.mdb, so
// that the name always holds one complete database. The scratch files that interrupted runs
// left beside it are removed first (FolderWork). A folder whose Korvel_DB.mdb already is a
// model database keeps its rows; it gets the unique index on Model when it has none, or is
// refused with its repeated models listed as addModelIndex refuses it. Any failure throws
// DatabaseError and leaves the folder as it was.
JetConversion convertJetDatabase(const QString& folder,
                                 const QString& table = QStringLiteral("Master"),
                                 const QStringList& sourceColumns = QStringList(),
                                 RepeatRule rule = RepeatRule::Refuse);

} // namespace kvl::modeltools
