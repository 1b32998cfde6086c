#include "database/MasterSchema.h"

namespace kvl::database
{

namespace
{

// The server folds with the "C" collation so that only ASCII letters fold, whatever the
// database's own locale; the index on the same expression keeps the look-up an index look-up.
QString folded(Dialect dialect, const QString& operand)
{
    if (dialect == Dialect::File)
        return operand;
    return QStringLiteral("lower(%1 collate \"C\")").arg(operand);
}

// Models match ignoring ASCII letter case on every file, also on one whose column compares
// with case (a file another tool made): the comparison names NOCASE itself. The index of a
// file made by db init has the same collation, so the look-up stays an index look-up.
QString modelMatches(Dialect dialect)
{
    if (dialect == Dialect::File)
        return QStringLiteral("Model collate nocase = ?");
    return folded(dialect, QStringLiteral("Model")) + QStringLiteral(" = ") +
           folded(dialect, QStringLiteral("?"));
}

} // namespace

const QStringList& masterColumns()
{
    static const QStringList columns{QStringLiteral("Model"),
                                     QStringLiteral("MaxPower"),
                                     QStringLiteral("VoltageAtPmax"),
                                     QStringLiteral("CurrentAtPmax"),
                                     QStringLiteral("OpenCircuitVoltage"),
                                     QStringLiteral("OpenCircuitCurrent"),
                                     QStringLiteral("MaxSystemVoltage"),
                                     QStringLiteral("TxtLine"),
                                     QStringLiteral("Weight")};
    return columns;
}

qsizetype masterColumnIndex(const QString& name)
{
    const QStringList& columns = masterColumns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString canonicalColumnName(const QString& name)
{
    const qsizetype column = masterColumnIndex(name);
    return column < 0 ? name : masterColumns()[column];
}

QStringList createMasterSql(Dialect dialect)
{
    // The file's columns compare without ASCII case themselves; the server's stay plain text
    // and the statements fold where they compare.
    const QString type =
        dialect == Dialect::File ? QStringLiteral(" TEXT COLLATE NOCASE") : QStringLiteral(" text");
    QStringList columns;
    for (const QString& column : masterColumns())
        columns << column + type;
    const QString key = dialect == Dialect::File ? QStringLiteral("Model COLLATE NOCASE")
                                                 : folded(dialect, QStringLiteral("Model"));
    return {QStringLiteral("create table Master (%1)").arg(columns.join(QStringLiteral(", "))),
            QStringLiteral("create unique index Master_Model on Master (%1)").arg(key)};
}

QString selectModelSql(Dialect dialect)
{
    return QStringLiteral("select * from Master where ") + modelMatches(dialect);
}

QString insertModelSql()
{
    const QStringList& columns = masterColumns();
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("insert into Master (%1) values (%2)")
        .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QString updateModelSql(Dialect dialect)
{
    const QStringList& columns = masterColumns();
    QStringList sets;
    for (qsizetype i = 1; i < columns.size(); ++i)
        sets << columns.at(i) + QStringLiteral(" = ?");
    return QStringLiteral("update Master set %1 where %2")
        .arg(sets.join(QStringLiteral(", ")), modelMatches(dialect));
}

QString deleteModelSql(Dialect dialect)
{
    return QStringLiteral("delete from Master where ") + modelMatches(dialect);
}

QString searchModelsSql(Dialect dialect, const QString& column)
{
    if (dialect == Dialect::File)
        return QStringLiteral("select * from Master where %1 like ?").arg(column);
    // The file's LIKE has no escape character: a typed backslash is an ordinary character.
    return QStringLiteral("select * from Master where %1 like %2 escape ''")
        .arg(folded(dialect, column), folded(dialect, QStringLiteral("?")));
}

} // namespace kvl::database
