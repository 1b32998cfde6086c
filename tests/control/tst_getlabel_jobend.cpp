// GetLabel answers "OK" for a label on the default printer only once its job is completed,
// within JOB_TIMEOUT of section PRINTER; otherwise "NG" with "100" and the print system's
// reason, and the job never prints later.
#include "tests/control/KorvelFixture.h"
#include "tests/support/ExampleLabel.h"
#include "tests/support/LabelQueue.h"

#include "print/PrinterSurface.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace kvl;
using namespace kvl::test;

Q_DECLARE_METATYPE(LabelQueue::Printer)

namespace
{

// The example line with JOB_TIMEOUT set to the value (none for a null text).
QByteArray lineIni(const QString& jobTimeout)
{
    QByteArray ini = readAll(examplesDir() + QStringLiteral("/line1/info.ini"));
    if (!jobTimeout.isNull())
        ini.replace("[PRINTER]\n", "[PRINTER]\nJOB_TIMEOUT=" + jobTimeout.toUtf8() + "\n");
    return ini;
}

struct ExampleLine : LineFolder {
    ExampleLine() { copyExampleLine(*this); }
};

} // namespace

class TestGetLabelJobEnd : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
};

void TestGetLabelJobEnd::answers_data()
{
    QTest::addColumn<LabelQueue::Printer>("printer");
    QTest::addColumn<QString>("jobTimeout");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("failure");   // part of the reason; "" for a label printed
    QTest::addColumn<bool>("printedLater"); // a label reaches the printer when it comes back

    const QString none;
    using P = LabelQueue::Printer;
    QTest::newRow("healthy printer") << P::Reading << QStringLiteral("10") << "OK" << none << true;
    QTest::newRow("healthy printer, default bound") << P::Reading << none << "OK" << none << true;
    QTest::newRow("printer refuses") << P::Absent << QStringLiteral("2") << "NG"
                                     << QStringLiteral("may not exist or is unavailable") << false;
    QTest::newRow("printer takes no data")
        << P::NeverReads << QStringLiteral("2") << "NG"
        << QStringLiteral("Waiting for printer to finish") << false;
    // As before the bound: the label counts as printed once the queue has taken it, and comes
    // out whenever the printer is back.
    QTest::newRow("not followed") << P::Absent << QStringLiteral("0") << "OK" << none << true;
    QTest::newRow("bound not a number") << P::Reading << QStringLiteral("ten") << "NG"
                                        << QStringLiteral("JOB_TIMEOUT=ten") << false;
    QTest::newRow("bound negative")
        << P::Reading << QStringLiteral("-5") << "NG" << QStringLiteral("JOB_TIMEOUT=-5") << false;
}

void TestGetLabelJobEnd::answers()
{
    QFETCH(LabelQueue::Printer, printer);
    QFETCH(QString, jobTimeout);
    QFETCH(QString, answer);
    QFETCH(QString, failure);
    QFETCH(bool, printedLater);
    KVL_REQUIRE_LABEL_QUEUES(LabelQueue::available());
    LabelQueue queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"), printer);
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    // This test's default printer only, not the machine's.
    useAsDefaultPrinter(queue.name());
    ExampleLine line;
    line.writeIni(lineIni(jobTimeout));

    Korvel control;
    control.setSetPath(line.folder.path());
    auto surface = print::PrinterSurface::forDefaultPrinter();
    const print::PrinterSurface& target = *surface;
    control.setPrintingSurface(std::move(surface));
    // Listening only now: the example's scanner line is not there.
    CodeRecorder recorder(control);
    QCOMPARE(printExampleLabel(control), answer);
    QVERIFY2(target.lastFailure().contains(failure), qPrintable(target.lastFailure()));
    if (failure.isEmpty()) {
        QVERIFY(recorder.codes.isEmpty());
        QVERIFY(target.lastFailure().isEmpty());
    } else {
        QCOMPARE(recorder.codes, (QStringList{"100", "100"}));
    }

    if (printer != LabelQueue::Printer::Reading)
        QVERIFY(queue.startPrinter());
    const std::optional<LabelQueue::Job> job = queue.nextJob(printedLater ? 20000 : 4000);
    QCOMPARE(bool(job), printedLater);
    if (job)
        QCOMPARE(job->labels.size(), 1);
    qunsetenv("PRINTER");
}

QTEST_MAIN(TestGetLabelJobEnd)
#include "tst_getlabel_jobend.moc"
