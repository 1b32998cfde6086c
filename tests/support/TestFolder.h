#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvl::test
{

// A fresh line folder in a temporary directory, removed with the object.
class TestFolder
{
public:
    TestFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Writes bytes as they are (no newline translation, no encoding).
    void write(const QString& name, const QByteArray& bytes) const;
    // Copies a file of the examples folder (relative path) into this folder.
    void copyExample(const QString& relative, const QString& as = QString()) const;
    // Copies the example line's layout: the info.ini of examples/line1, with moreIni appended,
    // and the logo it prints.
    void copyExampleLayout(const QByteArray& moreIni = QByteArray()) const;

private:
    QTemporaryDir m_dir;
};

// The section of an info.ini whose line keeps its models on the database server of a service.
QByteArray serverSection(const QString& service);

// The bytes of a file; empty when it cannot be read.
QByteArray readAll(const QString& path);
// The names in a folder, hidden ones too, sorted by name.
QStringList entries(const QString& folder);

// Folder of the bundled examples, and of the built programs.
QString examplesDir();
QString binDir();

} // namespace kvl::test
