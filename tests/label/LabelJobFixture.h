#pragma once

#include "label/LabelHost.h"
#include "tests/support/RecordingSurface.h"
#include "tests/support/TestFolder.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace kvl::test
{

// Sections of a settings file: section name -> key -> value.
using IniSections = QMap<QString, QMap<QString, QString>>;

// Parses a UTF-8 settings file of [section] lines, key=value lines and ";" comments, with
// blanks around names and values removed. Enough for the layout files of these tests.
IniSections parseIni(const QByteArray& utf8);

// A label host whose settings come from sections held in memory (names compared without
// regard to letter case, as the settings reader does). It records every value read as
// "section/key", the codes raised and the printer checks. Its folder is a fresh temporary
// folder holding an info.ini, so the job's file test passes.
class RecordingHost : public label::LabelHost
{
public:
    explicit RecordingHost(IniSections layout = {});

    IniSections layout;
    // When set, values come from here instead of layout (a real settings file, say).
    std::function<QString(const QString& section, const QString& key)> reader;
    // What checkPrinter returns; checkPrinterFailure, when set, is raised by the check itself,
    // which then returns "".
    QString printerConditions;
    QString checkPrinterFailure;
    // The time of the date stamps; the system clock when empty.
    std::function<QDateTime()> clock;

    QStringList reads;
    QStringList raised;
    // The reason beside each code raised.
    QStringList reasons;
    QString errCode;
    int printerChecks = 0;

    const TestFolder& testFolder() const { return m_folder; }
    void removeIniFile() const;

    QString iniValue(const QString& section, const QString& key) override;
    QString iniPath() const override;
    QString folder() const override;
    QString checkPrinter() override;
    void raiseError(const QString& code, const QString& reason) override;
    QDateTime currentDateTime() const override;

private:
    TestFolder m_folder;
};

// The nine text-item keys of a valid plain item at (x, y): not bold, Arial 10.
QMap<QString, QString> textKeys(const QString& x = QStringLiteral("100"),
                                const QString& y = QStringLiteral("200"));
// What the recording surface logs for a textKeys item printing text.
QStringList textItemLog(const QString& text, const QString& x = QStringLiteral("100"),
                        const QString& y = QStringLiteral("200"));
// The reads of the nine text-item keys of a section, in order.
QStringList textItemReads(const QString& section);

// One label job: a host, a recording surface and the module's data.
struct LabelJob {
    RecordingHost host;
    label::RecordingSurface surface;
    QStringList modelFields;
    QString scanData;
    qint16 prnQty = 1;
    QString glassId;
    QString totalWeight;

    void run();
    // The log lines between the job's setup (BeginDocument, Copies, PrintQuality) and
    // EndDocument; the whole log after the setup when the document was not ended.
    QStringList drawnLog() const;
    // The lines of the log that start with prefix.
    QStringList logLines(const QString& prefix) const;
    // The reads of one section, as key names in order.
    QStringList readsOf(const QString& section) const;
};

} // namespace kvl::test
