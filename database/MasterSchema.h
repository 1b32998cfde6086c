#pragma once

#include <QString>
#include <QStringList>

namespace kvl::database
{

// The two engines that hold table Master: a line's own file, or a shared database server.
enum class Dialect { File, Server };

// The nine columns of table Master, in table order.
const QStringList& masterColumns();

// The position in masterColumns() of the column that name spells in any letter case; -1 when
// it is none of them.
qsizetype masterColumnIndex(const QString& name);

// The column of Master that name spells in any letter case, as the table spells it; name
// itself when it is none of them. The server reports names folded to lower case.
QString canonicalColumnName(const QString& name);

// Statements that make an empty table Master with its unique index on Model. Models are
// compared as the file's NOCASE collation does: ASCII letters without regard to case,
// every other character (blanks included) exactly.
QStringList createMasterSql(Dialect dialect);

// The longest model, in bytes of UTF-8, that the server's unique index on Model takes whatever
// the model's letters: an index entry holds at most 2704 bytes, a model that the server cannot
// compress into that is refused at its insertion. The file has no such bound.
constexpr int serverModelBytes = 2692;

// The statements that read and write one model. Bound values ("?") in the order given. A
// model matches ignoring ASCII letter case, whatever collation the table's column declares.
// Binds: Model. All columns of the rows of that model.
QString selectModelSql(Dialect dialect);
// Binds: the nine columns in table order.
QString insertModelSql();
// Binds: MaxPower .. Weight in table order, then Model.
QString updateModelSql(Dialect dialect);
// Binds: Model.
QString deleteModelSql(Dialect dialect);
// Binds: a LIKE pattern, matched ignoring ASCII letter case; "%" and "_" are its only
// special characters. column must be a column of Master as the table spells it.
QString searchModelsSql(Dialect dialect, const QString& column);

} // namespace kvl::database
