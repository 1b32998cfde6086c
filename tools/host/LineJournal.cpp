#include "LineJournal.h"

#include "common/FolderFiles.h"
#include "common/ValueText.h"
#include "settings/IniFile.h"
#include "settings/IniParse.h"

#include <QByteArrayList>
#include <QFile>
#include <QSaveFile>

namespace kvl::tools
{

namespace
{

// The section name of a "[Name]" line, else empty.
QByteArray sectionOf(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    if (text.startsWith('[') && text.endsWith(']'))
        return text.mid(1, text.size() - 2).trimmed().toLower();
    return QByteArray();
}

bool isValueLine(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    return equals > 0 && line.left(equals).trimmed().toLower() == "value";
}

} // namespace

bool lineJournalOn(const QString& folder)
{
    return isSwitchOn(settings::GetIniValue(QStringLiteral("Journal"), QStringLiteral("Value"),
                                            iniFilePath(folder)));
}

QString switchLineJournalOn(const QString& folder)
{
    const QString path = iniFilePath(folder);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(path, in.errorString());
    const QByteArray bytes = in.readAll();
    in.close();
    // The lines below are edited as bytes of an 8-bit text: a UTF-16 file would be damaged.
    if (settings::detectIniEncoding(bytes) == settings::IniEncoding::Utf16Le)
        return QStringLiteral("%1 is written in UTF-16: switch the journal on in an editor "
                              "([Journal] Value=True)")
            .arg(path);
    const QByteArray eol = bytes.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");

    // The first [Journal] section's first Value is the one the control reads: set that, or
    // give the section a Value line, or add the section at the end.
    QByteArrayList lines = bytes.split('\n');
    qsizetype section = -1;
    bool done = false;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        const QByteArray name = sectionOf(lines[i]);
        if (!name.isEmpty()) {
            if (section >= 0) {
                lines.insert(i, "Value=True" + eol.left(eol.size() - 1));
                done = true;
            } else if (name == "journal") {
                section = i;
            }
        } else if (section >= 0 && isValueLine(lines[i])) {
            lines[i] = "Value=True" + eol.left(eol.size() - 1);
            done = true;
        }
    }
    QByteArray text = lines.join('\n');
    if (!done) {
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += eol;
        if (section < 0)
            text += "[Journal]" + eol;
        text += "Value=True" + eol;
    }

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return QStringLiteral("%1: %2").arg(path, out.errorString());
    return QString();
}

} // namespace kvl::tools
