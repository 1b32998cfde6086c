#pragma once

#include "common/ValueText.h"

#include "database/MasterSchema.h"

#include <QString>

namespace kvl::maintenance
{

// The statements of the model window. Typed values are bound to the "?" parameters in the
// order the comments give; nothing typed is ever part of a statement's text.

// All rows, as the list shows them.
inline const QString ListSql = QStringLiteral("select * from master");
// Reloads after an insert and after a delete.
inline const QString ReloadAfterInsertSql = QStringLiteral("select * from Master order by Model");
inline const QString ReloadAfterDeleteSql = QStringLiteral("select * from Master");

// Models compare as the engine of the line's store compares them (database::Dialect).
// Binds: Model.
QString duplicateTestSql(database::Dialect dialect = database::Dialect::File);
// Binds: the nine columns in table order.
QString insertSql();
// Binds: MaxPower .. Weight in table order, then Model.
QString updateSql(database::Dialect dialect = database::Dialect::File);
// Binds: Model.
QString deleteSql(database::Dialect dialect = database::Dialect::File);
// Binds: the LIKE pattern. column must be one of the columns of Master as the table spells
// it (see masterColumnNamed).
QString searchSql(const QString& column, database::Dialect dialect = database::Dialect::File);

// The column of Master that the operator's chooser text names, compared with surrounding
// spaces removed and without regard to letter case, spelt as the table spells it; empty when
// the text names none of them.
QString masterColumnNamed(const QString& chooserText);

} // namespace kvl::maintenance
