/*
 * Fills a temporary line folder for a test and offers small file helpers. The member functions end
 * the test program through qFatal() when a file cannot be read or written, so callers need no
 * checks, whereas readAll() just returns nothing.
 */
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace kvl::test
{

TestFolder::TestFolder()
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary folder");
}

void TestFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    // The name may hold subfolders, which are made here because open() does not create them.
    QDir().mkpath(QFileInfo(f).absolutePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
}

void TestFolder::copyExample(const QString& relative, const QString& as) const
{
    QFile src(examplesDir() + QLatin1Char('/') + relative);
    if (!src.open(QIODevice::ReadOnly))
        qFatal("missing example file %s", qPrintable(src.fileName()));
    // Without a name of its own the copy loses its folder: line1/logo.png becomes logo.png.
    write(as.isEmpty() ? QFileInfo(relative).fileName() : as, src.readAll());
}

void TestFolder::copyExampleLayout(const QByteArray& moreIni) const
{
    const QString ini = examplesDir() + QStringLiteral("/line1/info.ini");
    QFile src(ini);
    if (!src.open(QIODevice::ReadOnly))
        qFatal("missing example file %s", qPrintable(ini));
    // moreIni lands after the example's last line, so it can bring a section such as
    // serverSection() builds.
    write(QStringLiteral("info.ini"), src.readAll() + moreIni);
    copyExample(QStringLiteral("line1/logo.png"));
}

QByteArray serverSection(const QString& service)
{
    return "[Database]\nDriver=PostgreSQL\nService=" + service.toUtf8() + "\n";
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString& folder)
{
    // A folder that does not exist gives an empty list, just as an empty one does.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

QString examplesDir()
{
    return QStringLiteral(KVL_EXAMPLES);
}

QString binDir()
{
    return QStringLiteral(KVL_BIN);
}

} // namespace kvl::test
