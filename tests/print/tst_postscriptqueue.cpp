// A queue whose driver description names no resolution (the generic PostScript driver) takes
// the label as a PDF of its page, laid out at the resolution the scheduler reports for it.

#include "print/PrinterPage.h"
#include "tests/print/PrintFixtures.h"
#include "tests/support/LabelQueue.h"

#include <QtTest>

using kvl::test::LabelQueue;

class TestPostScriptQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageWithoutResolution();
    void labelPrints();

private:
    bool m_ready = false;
};

void TestPostScriptQueue::initTestCase()
{
    m_ready = LabelQueue::available();
}

void TestPostScriptQueue::pageWithoutResolution()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    LabelQueue queue(LabelQueue::Driver::PostScript, 300, QStringLiteral("A4"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    const kvl::print::PrinterPage page = kvl::print::printerPage(queue.name());
    QVERIFY(!page.bilevelRasterDriver);
    QVERIFY(!page.rasterHeader);
    // What the scheduler reports for the queue (printer-resolution-default).
    QCOMPARE(page.dpiX, 300.0);
    QCOMPARE(page.dpiY, 300.0);
    QCOMPARE(page.media, QStringLiteral("A4"));

    // Read from the description alone, the page gets the nominal resolution.
    const kvl::print::PrinterPage fromFile = kvl::print::printerPageFromPpd(
        queue.name(), QStringLiteral("/etc/cups/ppd/%1.ppd").arg(queue.name()), {});
    QCOMPARE(fromFile.dpiX, 300.0);
}

void TestPostScriptQueue::labelPrints()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    LabelQueue queue(LabelQueue::Driver::PostScript, 300, QStringLiteral("A4"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    kvl::test::useAsDefaultPrinter(queue.name());
    kvl::test::printSmallLabel(1, kvl::test::uniqueTitle(QStringLiteral("ps")));
    // The driver waits for its own probe of the printer before the first byte.
    const std::optional<LabelQueue::Job> job = queue.nextJob(30000);
    QVERIFY2(job, "the printer received no job");
    const qsizetype start = job->zpl.indexOf(QStringLiteral("%!PS"));
    QVERIFY2(start >= 0, qPrintable(job->zpl.left(200)));
    QVERIFY2(job->zpl.contains(QStringLiteral("showpage")), qPrintable(job->summary));
}

QTEST_MAIN(TestPostScriptQueue)
#include "tst_postscriptqueue.moc"
