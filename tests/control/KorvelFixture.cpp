/*
 * Supplies what the control's tests need around a Korvel: line folders with database and settings,
 * ini fragments, and ways to watch its messages, pages and codes. The fragments are whole sections
 * ending in a newline, so callers join them by plain concatenation. For a label request a test
 * writes its files first, then gives the control a surface, sets the path and calls GetLabel.
 */
#include "tests/control/KorvelFixture.h"

#include "maintenance/Model_Manage.h"
#include "modeltools/ModelFile.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/MasterTable.h"
#include "tests/support/ModelRows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace kvl::test
{

QStringList messagesOfModelWindow(Korvel& control)
{
    QStringList texts;
    QTimer hand;
    // The timer has to tick while SetModel is still running, so it relies on an event loop inside
    // that call. It is declared after texts and so destroyed first, which keeps the captured
    // reference valid.
    QObject::connect(&hand, &QTimer::timeout, &hand, [&texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // A box that is active but not yet shown is left for the next tick, and the window
            // under it stays open meanwhile.
            if (!box->isVisible())
                return;
            texts << box->text();
            box->button(QMessageBox::Ok)->click();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<maintenance::Model_Manage*>(w);
            if (window && window->isVisible())
                window->close();
        }
    });
    hand.start(20);
    control.SetModel();
    return texts;
}

void LineFolder::writeDatabase(const QStringList& rows) const
{
    modeltools::createModelDatabase(folder.path());
    QByteArray csv = csvHeader();
    for (const QString& row : rows)
        csv += row.toUtf8() + '\n';
    folder.write(QStringLiteral("models.csv"), csv);
    modeltools::importModels(folder.path(), folder.file(QStringLiteral("models.csv")));
}

void LineFolder::insertRow(const QVariantList& values) const
{
    insertRows(folder.file(QStringLiteral("Korvel_DB.mdb")), {values});
}

void copyExampleLine(const LineFolder& line)
{
    makeExampleLine(line.folder);
}

QByteArray modelNameTexts()
{
    return "[ChangeTxt_Print]\nValue=True\n"
           "[Chg_txt0]\nPrint=True\nFONTBOLD=True\nFontItalic=False\nFONTSTRIKE=False\n"
           "FillColor=0\nFontUnderline=False\nFontName=Arial\nFontSize=10\nXXXX=400\n"
           "YYYY=2200\n"
           "[Chg_txt1]\nPrint=True\nFONTBOLD=0\nFontItalic=0\nFONTSTRIKE=0\nFillColor=0\n"
           "FontUnderline=0\nFontName=Arial\nFontSize=9\nXXXX=400\nYYYY=2500\n";
}

QByteArray failingFixedText()
{
    return "[FixdTxt_Print]\nValue=True\n[Fixed_txt0]\nValue=Module\nPrint=True\n";
}

QByteArray quietSerialSections()
{
    return "[PortMap]\nCOM3=/nonexistent/scanner\n"
           "[Scanner]\nPORT=COM3\nBAUD=9600\nPARITY=N\nDATABITS=8\nSTOPBITS=1\n"
           "[PRINTER]\nSTATUS_CHK=False\nPORT=COM1\nBAUD=9600\nPARITY=N\nDATABITS=8\n"
           "STOPBITS=1\n";
}

label::RecordingSurface& printOnRecording(Korvel& control)
{
    auto surface = std::make_unique<label::RecordingSurface>();
    // Taken before the move: the control owns the surface afterwards, and the reference is good
    // only while that surface lives.
    label::RecordingSurface& paper = *surface;
    control.setPrintingSurface(std::move(surface));
    return paper;
}

CodeRecorder::CodeRecorder(Korvel& control)
{
    // The lambda holds this, but the connection is tied to the control, so the recorder must stay
    // at its address and be alive whenever a code is raised.
    QObject::connect(&control, &Korvel::OnErrNumber, &control,
                     [this](QString& code) { codes << code; });
}

} // namespace kvl::test
