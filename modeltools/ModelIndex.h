#pragma once

#include <QList>
#include <QString>

namespace kvl::modeltools
{

// A model that table Master holds more than once, as the store's lookup finds it (ASCII
// letters without regard to case): its spellings' rows by rowid, in rowid order.
struct RepeatedModel {
    QString model; // as the first of its rows spells it
    QList<qint64> rowids;
};

// Gives table Master of the model file at path its unique index on Model, as a file made by
// db init has it, so that no model can be stored twice. False when the file has it already.
// A file that holds a model more than once is refused, with every such model and its rowids
// in the message, and left as it is. Throws ModelFileError.
bool addModelIndex(const QString& path);

// The repeats, one a line: "  \"MODEL\" in rows 3, 9".
QString describe(const QList<RepeatedModel>& repeats);

} // namespace kvl::modeltools
