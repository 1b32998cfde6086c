#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

namespace kvl::test
{

// Writes rows straight into table Master of the file at path through a connection of its own,
// bypassing the classes under test. A row holds nine values; an invalid QVariant stores null.
void insertRows(const QString& path, const QList<QVariantList>& rows);

// A row of nine texts: model, then the eight rated values derived from it.
QVariantList modelRow(const QString& model, const QString& maxPower = QStringLiteral("450"));

// The header line of a model CSV file, naming the nine columns of Master in table order as the
// product's schema names them.
QByteArray csvHeader();
// The CSV line of a model with the rated values of modelRow.
QByteArray csvRow(const QByteArray& model);

// Turns the file into one made before Master had its unique index on Model, as older
// installations and other tools made them: such a file may hold a model twice.
void dropModelIndex(const QString& path);

// Number of rows in Master, counted through a connection of its own.
int countRows(const QString& path);

} // namespace kvl::test
