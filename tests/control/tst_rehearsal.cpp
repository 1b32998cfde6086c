// A control lays its folder's label out once when the host asks for it (prepareLabel), never
// as a side effect of setting it up. That rehearsal prints nothing, writes no file, sends
// nothing on the printer's status line and raises no code; a fault in the layout is left to
// the label that meets it.
#include "tests/control/KorvelFixture.h"
#include "tests/support/ExampleLabel.h"
#include "tests/support/LabelQueue.h"
#include "tests/support/Pty.h"

#include "control/Preview.h"
#include "serial/SerialPort.h"

#include <QFile>
#include <QtTest>

#include <memory>
#include <optional>

using namespace kvl;
using namespace kvl::test;

namespace
{

// The example line with its scanner and printer status lines on the given devices.
QByteArray lineIni(const QString& scanner, const QString& printer, bool statusCheck)
{
    QByteArray ini = readAll(examplesDir() + QStringLiteral("/line1/info.ini"));
    ini.replace("COM3=/dev/ttyUSB0", "COM3=" + scanner.toUtf8());
    ini.replace("COM1=/dev/ttyS0", "COM1=" + printer.toUtf8());
    if (statusCheck)
        ini.replace("STATUS_CHK=False", "STATUS_CHK=True");
    return ini;
}

struct ExampleLine : LineFolder {
    ExampleLine() { copyExampleLine(*this); }
};

// What the rehearsals of a surface did: how many were asked for, how many documents ended on
// them.
struct Rehearsals {
    int made = 0;
    int documents = 0;
};

// A recording surface whose rehearsals are recording surfaces too, counted.
class RehearsingSurface : public label::RecordingSurface
{
public:
    explicit RehearsingSurface(Rehearsals& rehearsals) : m_rehearsals(rehearsals) {}
    std::unique_ptr<render::PrintingSurface> rehearsal() const override
    {
        ++m_rehearsals.made;
        return std::make_unique<Stage>(m_rehearsals);
    }

private:
    class Stage : public label::RecordingSurface
    {
    public:
        explicit Stage(Rehearsals& rehearsals) : m_rehearsals(rehearsals) {}
        void EndDocument() override
        {
            RecordingSurface::EndDocument();
            ++m_rehearsals.documents;
        }

    private:
        Rehearsals& m_rehearsals;
    };
    Rehearsals& m_rehearsals;
};

} // namespace

class TestRehearsal : public QObject
{
    Q_OBJECT
private slots:
    void onlyPrepareLabelLaysTheLabelOut();
    void preparingLeavesNoTrace_data();
    void preparingLeavesNoTrace();
    void faultsAreLeftToTheLabel_data();
    void faultsAreLeftToTheLabel();
    void nothingReachesTheLabelPrinter();
};

void TestRehearsal::onlyPrepareLabelLaysTheLabelOut()
{
    ExampleLine line;
    line.writeIni(lineIni(QStringLiteral("/nonexistent/scanner"),
                          QStringLiteral("/nonexistent/printer"), false));
    Rehearsals rehearsals;
    auto owned = std::make_unique<RehearsingSurface>(rehearsals);
    const RehearsingSurface& surface = *owned;

    Korvel control;
    control.setPrintingSurface(std::move(owned));
    control.setSetPath(line.folder.path());
    QCOMPARE(rehearsals.made, 0);

    control.prepareLabel();
    QCOMPARE(rehearsals.made, 1);
    QCOMPARE(rehearsals.documents, 1);
    QVERIFY(surface.log().isEmpty()); // the label's own surface saw nothing

    // A second folder is only stored.
    control.setSetPath(line.folder.path());
    QCOMPARE(rehearsals.made, 1);
}

void TestRehearsal::preparingLeavesNoTrace_data()
{
    QTest::addColumn<PreviewFormat>("format");
    QTest::newRow("pdf") << PreviewFormat::Pdf;
    QTest::newRow("png") << PreviewFormat::Png;
}

void TestRehearsal::preparingLeavesNoTrace()
{
    QFETCH(PreviewFormat, format);
    Pty scanner;
    Pty printer;
    ExampleLine line;
    // The status check is on: a rehearsal that ran it would query the printer's line.
    line.writeIni(lineIni(scanner.slavePath(), printer.slavePath(), true));
    const QString file = line.folder.file(format == PreviewFormat::Pdf ? "label.pdf" : "label.png");

    Korvel control;
    CodeRecorder recorder(control);
    control.setSetPath(line.folder.path());
    control.setPrintingSurface(previewSurface(file, format, 203));
    control.prepareLabel();

    QVERIFY(recorder.codes.isEmpty());
    QVERIFY(!QFile::exists(file));
    QCOMPARE(printer.read(500), QByteArray());
    QVERIFY(!control.Printer_Comm().PortOpen());
    // The scanner line, opened by the set-up itself, saw nothing either.
    QVERIFY(control.Scanner_Comm().PortOpen());
    QCOMPARE(scanner.read(100), QByteArray());
}

void TestRehearsal::faultsAreLeftToTheLabel_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: no info.ini
    QTest::addColumn<QStringList>("codes");
    const QByteArray quiet = lineIni(QStringLiteral("/nonexistent/scanner"),
                                     QStringLiteral("/nonexistent/printer"), false);
    // Of two sections of one name only the first is read: the failing text goes first.
    QTest::newRow("layout fails while drawing")
        << failingFixedText() + quiet << QStringList{"100", "100"};
    QTest::newRow("info.ini missing") << QByteArray() << QStringList{"12", "12"};
}

void TestRehearsal::faultsAreLeftToTheLabel()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, codes);
    ExampleLine line;
    if (ini.isEmpty())
        QVERIFY(QFile::remove(line.folder.file(QStringLiteral("info.ini"))));
    else
        line.writeIni(ini);
    const QString file = line.folder.file(QStringLiteral("label.pdf"));

    Korvel control;
    control.setSetPath(line.folder.path());
    // Listening only now: the scanner line that is not there has said "13".
    CodeRecorder recorder(control);
    control.setPrintingSurface(previewSurface(file, PreviewFormat::Pdf));
    control.prepareLabel();
    QVERIFY(recorder.codes.isEmpty());

    QCOMPARE(printExampleLabel(control), QStringLiteral("NG"));
    QCOMPARE(recorder.codes, codes);
    QVERIFY(!QFile::exists(file));
}

// On the default printer the rehearsal asks the print system for the queue's page, as a job
// does, and sends no job.
void TestRehearsal::nothingReachesTheLabelPrinter()
{
    KVL_REQUIRE_LABEL_QUEUES(LabelQueue::available());
    LabelQueue queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    // This test's default printer only, not the machine's.
    useAsDefaultPrinter(queue.name());
    ExampleLine line;
    line.writeIni(lineIni(QStringLiteral("/nonexistent/scanner"), queue.statusLine(), false));

    Korvel control;
    control.setSetPath(line.folder.path());
    control.prepareLabel();

    // A job of the rehearsal would arrive before the label's and leave one job over.
    CodeRecorder recorder(control);
    QCOMPARE(printExampleLabel(control), QStringLiteral("OK"));
    QVERIFY(recorder.codes.isEmpty());
    const std::optional<LabelQueue::Job> job = queue.nextJob();
    QVERIFY(job);
    QCOMPARE(job->labels.size(), 1);
    QVERIFY(!queue.nextJob(1000));
    qunsetenv("PRINTER");
}

QTEST_MAIN(TestRehearsal)
#include "tst_rehearsal.moc"
