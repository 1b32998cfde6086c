#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace kvl::test
{

// Table Master of the model file at path, written and read through a connection of the test's
// own, bypassing the classes under test.

// Writes rows straight into the table. A row holds nine values; an invalid QVariant stores
// null.
void insertRows(const QString& path, const QList<QVariantList>& rows);

// Turns the file into one made before Master had its unique index on Model, as older
// installations and other tools made them: such a file may hold a model twice.
void dropModelIndex(const QString& path);

// Makes the file at path hold an empty table Master as another tool makes it: nine TEXT
// columns without a collation, so that they compare with letter case, and a plain unique index
// on Model.
void createPlainMasterTable(const QString& path);

// Number of rows in the table.
int countRows(const QString& path);

} // namespace kvl::test
