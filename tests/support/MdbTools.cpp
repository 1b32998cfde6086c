/*
 * Runs the mdbtools programs and splits their output into lists, and makes a patched copy of a Jet
 * test file. Both readers go through output, so a program that fails gives an empty list rather
 * than partial data.
 */
#include "tests/support/MdbTools.h"

#include <QFile>
#include <QProcess>

namespace kvl::test
{

namespace
{

// The programs read their arguments (table names) in the encoding of the locale, so they run
// in a UTF-8 one whatever the test's environment holds.
QByteArray output(const QString& program, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LANG and the other LC_ variables, so setting this one is enough.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

} // namespace

QString jetTestFile(const QString& name)
{
    // The literals are joined at compile time, so KVL_JET_DATA must be defined as a string
    // literal.
    return QStringLiteral(KVL_JET_DATA "/") + name;
}

bool writeJetWithRepeatedModels(const QString& path)
{
    QFile source(jetTestFile(QStringLiteral("DateTestDatabase.mdb")));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = source.readAll();
    // Jet 4 keeps these short texts compressed: one byte a character.
    const QByteArray year("Year 1999");
    const QByteArray older("Pre-1000 years");
    // Checked before replacing, so that a different source file is refused instead of being
    // patched in the wrong places.
    if (bytes.count(year) != 1 || bytes.count(older) != 2)
        return false;
    // Each replacement has the length of the text it replaces (9 and 14 bytes), so nothing else in
    // the file moves.
    bytes.replace(year, QByteArray(year.size(), ' '));
    bytes.replace(older, QByteArray("PRE-1900 YEARS"));
    QFile target(path);
    return target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size();
}

QList<QStringList> mdbExport(const QString& file, const QString& table, const QStringList& options)
{
    const QStringList arguments =
        QStringList{"-Q", "-d", QStringLiteral("\x1f"), "-R", QStringLiteral("\x1e")} + options +
        QStringList{file, table};
    QList<QStringList> records;
    const QString out = QString::fromUtf8(output(QStringLiteral("mdb-export"), arguments));
    // The last record also ends with a separator, so the empty part after it is dropped. Empty
    // fields are kept by the inner split: "a", "" and "c" stay three fields.
    for (const QString& record : out.split(QLatin1Char('\x1e'), Qt::SkipEmptyParts))
        records << record.split(QLatin1Char('\x1f'));
    return records;
}

QStringList mdbTables(const QString& file)
{
    return QString::fromUtf8(output(QStringLiteral("mdb-tables"), {"-1", file}))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace kvl::test
