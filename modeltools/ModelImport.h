#pragma once

#include "database/ModelStore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kvl::modeltools
{

// One model read from an import source: the nine values of Master in table order, and where
// in the source it stands, for messages ("line 5" of a CSV file, "row 12" of a table).
struct SourceModel {
    int line = 0;
    QString place;
    QStringList values;
};

// What an import does with a model that repeats one earlier in the same source, and with a
// blank model name.
enum class RepeatRule {
    // Kept out, each listed: the first row of a model is the one the old files' lookup
    // printed, so a source that repeats models still comes over as it worked.
    LeaveOut,
    // The whole import is refused, and nothing is added.
    Refuse,
};

// A model of the source that was not added, and why.
struct LeftOutModel {
    int line = 0;
    QString place;
    QString model;
    QString reason;
};

// What an import did: the models added, and in source order the ones left out.
struct ImportReport {
    int added = 0;
    QList<LeftOutModel> leftOut;
};

// Adds the models to table Master of a store, all of them or none: a model already in the
// table, a malformed model, and under RepeatRule::Refuse a blank model name or a model
// repeated among the models, throws ModelFileError naming the source and the place of the
// model at fault (its line as line()), and the table stays as it was. Under
// RepeatRule::LeaveOut the first of the repeated models is added and every later one left out,
// as are blank ones. Which models are the same is decided by the store's own lookup of a model
// (ASCII letters without regard to case), the rule of its unique index. A server compares
// models as the file does, and a model that another writer stores meanwhile is refused as one
// already in the table. Shared by every import source so that all of them treat the same
// models alike.
//
// On a file the import is one transaction whose changes stay in memory until its commit: other
// readers of the file (the labels of a running line) are kept out only while the commit writes
// the file, not for the whole import. progress, when given, is called after every
// progressStep models added, with the count so far, while the transaction is open.
constexpr int progressStep = 1000;
ImportReport addModels(const database::ModelStore& store, const QString& sourceName,
                       const QList<SourceModel>& models, RepeatRule rule,
                       const std::function<void(int added)>& progress = {});
// RepeatRule::Refuse; the number of models added.
int addModels(const database::ModelStore& store, const QString& sourceName,
              const QList<SourceModel>& models);
// The same into the database file at databasePath.
int addModels(const QString& databasePath, const QString& sourceName,
              const QList<SourceModel>& models);

// One line telling why a model was left out: "PLACE: REASON".
QString describe(const LeftOutModel& model);

} // namespace kvl::modeltools
