#include "maintenance/MasterStatements.h"

#include "database/MasterSchema.h"

#include <QStringList>

namespace kvl::maintenance
{

QString duplicateTestSql(database::Dialect dialect)
{
    return database::selectModelSql(dialect);
}

QString insertSql()
{
    return database::insertModelSql();
}

QString updateSql(database::Dialect dialect)
{
    return database::updateModelSql(dialect);
}

QString deleteSql(database::Dialect dialect)
{
    return database::deleteModelSql(dialect);
}

QString searchSql(const QString& column, database::Dialect dialect)
{
    return database::searchModelsSql(dialect, column);
}

QString masterColumnNamed(const QString& chooserText)
{
    const qsizetype column = database::masterColumnIndex(trimSpaces(chooserText));
    return column < 0 ? QString() : database::masterColumns()[column];
}

} // namespace kvl::maintenance
