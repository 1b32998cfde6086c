#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

namespace kvl::test
{

// A row of nine texts: model, then the eight rated values derived from it.
QVariantList modelRow(const QString& model, const QString& maxPower = QStringLiteral("450"));

// The header line of a model CSV file, naming the nine columns of Master in table order as the
// product's schema names them.
QByteArray csvHeader();
// The CSV line of a model with the rated values of modelRow.
QByteArray csvRow(const QByteArray& model);

} // namespace kvl::test
