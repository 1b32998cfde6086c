// The queue's own settings travel with every label: what the user saved with lpoptions reaches
// the driver, as it does for the print system's own lp command.

#include "tests/print/PrintFixtures.h"
#include "tests/support/LabelQueue.h"

#include <QtTest>

#include <memory>

using kvl::test::LabelQueue;

// m_options has to exist before LabelQueue::available() is asked, and it stays for the whole run.
// Each row makes its own queue, so the saved line must carry that queue's name, in the form "Dest
// name options".
class TestQueueOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void savedOptionsReachThePrinter_data();
    void savedOptionsReachThePrinter();
    void savedMediaIsThePage_data();
    void savedMediaIsThePage();

private:
    std::unique_ptr<kvl::test::UserOptions> m_options;
    bool m_ready = false;
};

void TestQueueOptions::initTestCase()
{
    // Before the first call of the print system, which takes HOME once.
    m_options = std::make_unique<kvl::test::UserOptions>();
    QVERIFY(m_options->valid());
    m_ready = LabelQueue::available();
}

void TestQueueOptions::savedOptionsReachThePrinter_data()
{
    // The commands are pieces of the ZPL the printer receives: a saved zePrintRate=4, for example,
    // has to show up as ^PR4,4,4.
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("print speed") << "zePrintRate=4" << QStringList{"^PR4,4,4"};
    QTest::newRow("continuous media") << "zeMediaTracking=Continuous" << QStringList{"^MNN"};
    QTest::newRow("cutter") << "zePrintMode=Cutter" << QStringList{"^MMC"};
    QTest::newRow("reprint after error") << "zeErrorReprint=Always" << QStringList{"^JZY"};
    // Several options on one line: reading that stops after the first one would pass the rows
    // above and fail here.
    QTest::newRow("all four")
        << "zePrintRate=2 zeMediaTracking=Continuous zePrintMode=Peel zeErrorReprint=Never"
        << QStringList{"^PR2,2,2", "^MNN", "^MMP", "^JZN"};
}

void TestQueueOptions::savedOptionsReachThePrinter()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    QFETCH(QString, options);
    QFETCH(QStringList, commands);
    LabelQueue queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("w288h432"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    kvl::test::useAsDefaultPrinter(queue.name());

    // Without saved options the driver writes none of the commands.
    QVERIFY(m_options->write({}));
    // This job is the baseline. A command that the driver writes anyway would let the second check
    // pass without the saved options being read.
    kvl::test::printSmallLabel(1, kvl::test::uniqueTitle(QStringLiteral("plain")));
    // Taken before the second label is printed, so that the next call of nextJob() returns the job
    // with the saved options.
    std::optional<LabelQueue::Job> job = queue.nextJob();
    QVERIFY2(job, "the printer received no job");
    for (const QString& command : commands)
        QVERIFY2(!job->zpl.contains(command), qPrintable(command));

    QVERIFY(m_options->write({QStringLiteral("Dest %1 %2").arg(queue.name(), options)}));
    kvl::test::printSmallLabel(1, kvl::test::uniqueTitle(QStringLiteral("saved")));
    job = queue.nextJob();
    QVERIFY2(job, "the printer received no job");
    for (const QString& command : commands)
        QVERIFY2(job->zpl.contains(command), qPrintable(command + QStringLiteral(" missing")));
    // The options change how the label is printed, not how often: one copy stays one label.
    QCOMPARE(job->labels.size(), 1);
}

void TestQueueOptions::savedMediaIsThePage_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QSizeF>("points");
    // Calculated from 148 mm the width would be 419.5 pt, which the tolerance of 1 pt does not
    // accept for 421.
    QTest::newRow("media A5") << "media=A5" << QSizeF(421, 595);
    QTest::newRow("PageSize A5") << "PageSize=A5" << QSizeF(421, 595);
    // 100 mm x 72 / 25.4 gives 283.5 pt, and 150 mm gives 425.2 pt.
    QTest::newRow("media custom mm") << "media=Custom.100x150mm" << QSizeF(283.5, 425.2);
}

// The label is laid out on the saved media and printed on it, not centred on the queue's A4.
void TestQueueOptions::savedMediaIsThePage()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    QFETCH(QString, option);
    QFETCH(QSizeF, points);
    kvl::test::PdfQueue queue;
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    kvl::test::useAsDefaultPrinter(queue.name());
    // The queue must exist first, since its name goes into the saved line.
    QVERIFY(m_options->write({QStringLiteral("Dest %1 %2").arg(queue.name(), option)}));
    const QString title = kvl::test::uniqueTitle(QStringLiteral("media"));
    kvl::test::printSmallLabel(1, title);
    const QString output = queue.waitForOutput(title);
    QVERIFY2(!output.isEmpty(), "no output of the PDF queue within 20 s");
    const kvl::test::PdfPages pages = kvl::test::pdfPages(output);
    const QString shown = QStringLiteral("%1 x %2 pt").arg(pages.width).arg(pages.height);
    // The tolerance lets a size rounded to whole points pass, such as 283 for 283.5, while the
    // width of A4, 595 pt, is far off in every row.
    QVERIFY2(std::abs(pages.width - points.width()) < 1.0 &&
                 std::abs(pages.height - points.height()) < 1.0,
             qPrintable(shown));
}

QTEST_MAIN(TestQueueOptions)
#include "tst_queueoptions.moc"
