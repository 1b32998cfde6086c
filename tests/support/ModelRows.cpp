/*
 * Supplies one set of rated values as a database row and as CSV text, so tests can compare both
 * routes.
 */
#include "tests/support/ModelRows.h"

#include "database/MasterSchema.h"

namespace kvl::test
{

QVariantList modelRow(const QString& model, const QString& maxPower)
{
    return {model,
            maxPower,
            QStringLiteral("41.2"),
            QStringLiteral("10.92"),
            QStringLiteral("49.5"),
            QStringLiteral("11.58"),
            QStringLiteral("1500"),
            QStringLiteral("IEC 61215"),
            QStringLiteral("24.5")};
}

QByteArray csvHeader()
{
    return database::masterColumns().join(QLatin1Char(',')).toUtf8() + '\n';
}

QByteArray csvRow(const QByteArray& model)
{
    // The model goes in unquoted, so one with a comma must come already quoted or the columns
    // shift.
    return model + ",450,41.2,10.92,49.5,11.58,1500,IEC 61215,24.5\n";
}

} // namespace kvl::test
