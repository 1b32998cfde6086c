/*
 * Runs a label print against a recording host and surface, then cuts their records down to what a
 * test compares. The host answers setting reads from sections held in memory, or from a reader
 * function when one is set, and notes each read and raised error in order. The run passes that
 * host and the surface to the print routine, so the log and read helpers have something to select
 * from only afterwards. The text item helpers supply one item's settings, its expected drawing log
 * and its expected reads, and have to be changed together.
 */
#include "tests/label/LabelJobFixture.h"

#include "label/PrintJob.h"

#include <QFile>

namespace kvl::test
{

// Keys are split at the first equals sign, so "A = b=c" gives key "A" with value "b=c". Lines
// before the first section header are dropped, and a section that appears twice is merged into
// one.
IniSections parseIni(const QByteArray& utf8)
{
    IniSections sections;
    QString current;
    const QString text = QString::fromUtf8(utf8);
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // trimmed() does not count a byte order mark as space, so a header behind one would fail
        // the bracket test below.
        if (line.startsWith(QChar(0xfeff)))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2).trimmed();
            // The lookup alone creates the entry, so a section without keys still exists in the
            // result.
            sections[current];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || current.isEmpty())
            continue;
        const QString key = line.left(eq).trimmed();
        // The first of two equal keys wins; this comparison is case-sensitive, unlike the lookup
        // in iniValue.
        if (!sections[current].contains(key))
            sections[current][key] = line.mid(eq + 1).trimmed();
    }
    return sections;
}

RecordingHost::RecordingHost(IniSections sections) : layout(std::move(sections))
{
    // The file holds just a comment: iniValue never opens it, so removing it leaves the layout's
    // values readable.
    m_folder.write(QStringLiteral("info.ini"), "; layout held by the test\n");
}

void RecordingHost::removeIniFile() const
{
    QFile::remove(iniPath());
}

QString RecordingHost::iniValue(const QString& section, const QString& key)
{
    // Noted before the lookup and in the caller's spelling, so reads that find nothing are counted
    // too.
    reads.append(section + QLatin1Char('/') + key);
    if (reader)
        return reader(section, key);
    for (auto s = layout.cbegin(); s != layout.cend(); ++s) {
        if (s.key().compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            if (k.key().compare(key, Qt::CaseInsensitive) == 0)
                return k.value();
        }
        // The search ends at the first section whose name matches; another differing only in case
        // is not consulted.
        return QString();
    }
    return QString();
}

QString RecordingHost::iniPath() const
{
    return m_folder.file(QStringLiteral("info.ini"));
}

QString RecordingHost::folder() const
{
    return m_folder.path();
}

QString RecordingHost::checkPrinter()
{
    ++printerChecks;
    if (!checkPrinterFailure.isEmpty()) {
        raiseError(checkPrinterFailure, QStringLiteral("the check failed"));
        return QString();
    }
    // Overwrites any earlier code, so an empty condition list clears it; nothing is added to the
    // raised list here.
    errCode = printerConditions;
    return printerConditions;
}

void RecordingHost::raiseError(const QString& code, const QString& reason)
{
    errCode = code;
    raised.append(errCode);
    reasons.append(reason);
}

QDateTime RecordingHost::currentDateTime() const
{
    return clock ? clock() : LabelHost::currentDateTime();
}

QMap<QString, QString> textKeys(const QString& x, const QString& y)
{
    return {
        {QStringLiteral("FONTBOLD"), QStringLiteral("False")},
        {QStringLiteral("FontItalic"), QStringLiteral("False")},
        {QStringLiteral("FONTSTRIKE"), QStringLiteral("False")},
        {QStringLiteral("FillColor"), QStringLiteral("0")},
        {QStringLiteral("FontUnderline"), QStringLiteral("False")},
        {QStringLiteral("FontName"), QStringLiteral("Arial")},
        {QStringLiteral("FontSize"), QStringLiteral("10")},
        {QStringLiteral("XXXX"), x},
        {QStringLiteral("YYYY"), y},
    };
}

QStringList textItemLog(const QString& text, const QString& x, const QString& y)
{
    return {
        QStringLiteral("FontBold=false"),       QStringLiteral("FontItalic=false"),
        QStringLiteral("FontStrikethru=false"), QStringLiteral("FillColor=0"),
        QStringLiteral("FontUnderline=false"),  QStringLiteral("FontName=Arial"),
        QStringLiteral("FontSize=10"),          QStringLiteral("CurrentX=") + x,
        QStringLiteral("CurrentY=") + y,        QStringLiteral("PrintText=") + text,
    };
}

QStringList textItemReads(const QString& section)
{
    QStringList reads;
    for (const char* key : {"FONTBOLD", "FontItalic", "FONTSTRIKE", "FillColor", "FontUnderline",
                            "FontName", "FontSize", "XXXX", "YYYY"})
        reads.append(section + QLatin1Char('/') + QLatin1String(key));
    return reads;
}

void LabelJob::run()
{
    label::PrintLabel(host, surface, modelFields, scanData, prnQty, glassId, totalWeight);
}

QStringList LabelJob::drawnLog() const
{
    QStringList lines = surface.log();
    const qsizetype begin = lines.lastIndexOf(QStringLiteral("BeginDocument"));
    // With BeginDocument at index 4, the drawing starts at index 7. Taking the last one leaves out
    // earlier documents.
    if (begin < 0)
        return {};
    // BeginDocument, Copies, PrintQuality.
    lines = lines.mid(begin + 3);
    if (!lines.isEmpty() && lines.last() == QLatin1String("EndDocument"))
        lines.removeLast();
    return lines;
}

QStringList LabelJob::logLines(const QString& prefix) const
{
    QStringList lines;
    for (const QString& line : surface.log()) {
        if (line.startsWith(prefix))
            lines.append(line);
    }
    return lines;
}

QStringList LabelJob::readsOf(const QString& section) const
{
    QStringList keys;
    // The slash keeps "Text1" from also matching reads of "Text10".
    const QString prefix = section + QLatin1Char('/');
    for (const QString& read : host.reads) {
        if (read.startsWith(prefix))
            keys.append(read.mid(prefix.size()));
    }
    return keys;
}

} // namespace kvl::test
