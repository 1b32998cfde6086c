#pragma once

#include "control/Korvel.h"
#include "tests/support/RecordingSurface.h"
#include "tests/support/TestFolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kvl::test
{

// A line folder with a model database and an info.ini, and a control that records every code
// it raises.
struct LineFolder {
    TestFolder folder;

    // Korvel_DB.mdb with the given CSV lines under the standard header.
    void writeDatabase(const QStringList& rows) const;
    // One row straight into Master, past the import's checks (duplicates, nulls as invalid
    // QVariants).
    void insertRow(const QVariantList& values) const;
    void writeIni(const QByteArray& text) const { folder.write(QStringLiteral("info.ini"), text); }
};

// The example line (tests/support/ExampleLine) in the line folder.
void copyExampleLine(const LineFolder& line);

// Serial sections that open no real device and switch the printer check off.
QByteArray quietSerialSections();

// Two changeable texts, the first the model name, so that the log shows which record was
// printed.
QByteArray modelNameTexts();

// A fixed text that is switched on but lacks FONTBOLD: the job fails while drawing.
QByteArray failingFixedText();

// Gives the control a recording surface in place of the printer; returns it for inspection.
label::RecordingSurface& printOnRecording(Korvel& control);

// Opens the model window of the control (SetModel) as an operator would, closes every message
// box it shows with OK, then closes the window; returns the messages' texts.
QStringList messagesOfModelWindow(Korvel& control);

// Collects OnErrNumber codes in the order raised.
struct CodeRecorder {
    explicit CodeRecorder(Korvel& control);
    QStringList codes;
};

} // namespace kvl::test
