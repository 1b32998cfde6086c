// The copy count of a label on every kind of queue: the label comes out that many times.

#include "tests/print/PrintFixtures.h"
#include "tests/support/LabelQueue.h"

#include <QRegularExpression>
#include <QtTest>

using kvl::test::LabelQueue;

class TestCopies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyCopyComesOut_data();
    void everyCopyComesOut();

private:
    bool m_ready = false;
};

void TestCopies::initTestCase()
{
    m_ready = LabelQueue::available();
}

void TestCopies::everyCopyComesOut_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("copies");
    QTest::newRow("ZPL, 3") << "zpl" << 3;
    QTest::newRow("EPL2, 3") << "epl2" << 3;
    QTest::newRow("EPL1, 3") << "epl1" << 3;
    QTest::newRow("EPL2, 1") << "epl2" << 1;
    QTest::newRow("cups-pdf, 3") << "pdf" << 3;
}

// The sum of the quantities of an EPL job's print commands (P<n> on a line of its own).
static int eplLabels(const QString& job)
{
    static const QRegularExpression print(QStringLiteral("^P(\\d+)\\r?$"),
                                          QRegularExpression::MultilineOption);
    int labels = 0;
    for (const QRegularExpressionMatch& match : print.globalMatch(job))
        labels += match.captured(1).toInt();
    return labels;
}

// The labels of an EPL line-mode job: its dot rows (ESC g, three digits of length, the bytes)
// are passed over, and each ESC E ends a label.
static int lineModeLabels(const QByteArray& job)
{
    int labels = 0;
    for (qsizetype i = 0; i + 1 < job.size();) {
        if (job[i] == '\x1b' && job[i + 1] == 'g' && i + 5 <= job.size()) {
            i += 5 + job.mid(i + 2, 3).toInt();
        } else if (job[i] == '\x1b' && job[i + 1] == 'E') {
            ++labels;
            i += 2;
        } else {
            ++i;
        }
    }
    return labels;
}

void TestCopies::everyCopyComesOut()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    QFETCH(QString, driver);
    QFETCH(int, copies);
    const QString title = kvl::test::uniqueTitle(QStringLiteral("copies"));

    if (driver == QLatin1String("pdf")) {
        kvl::test::PdfQueue queue;
        QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
        kvl::test::useAsDefaultPrinter(queue.name());
        kvl::test::printSmallLabel(copies, title);
        const QString output = queue.waitForOutput(title);
        QVERIFY2(!output.isEmpty(), "no output of the PDF queue within 20 s");
        QCOMPARE(kvl::test::pdfPages(output).pages, copies);
        return;
    }

    const LabelQueue::Driver kind = driver == QLatin1String("zpl")    ? LabelQueue::Driver::Zpl
                                    : driver == QLatin1String("epl2") ? LabelQueue::Driver::Epl2
                                                                      : LabelQueue::Driver::Epl1;
    LabelQueue queue(kind, 203, QStringLiteral("w288h432"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    kvl::test::useAsDefaultPrinter(queue.name());
    kvl::test::printSmallLabel(copies, title);
    const std::optional<LabelQueue::Job> job = queue.nextJob();
    QVERIFY2(job, "the printer received no job");
    if (kind == LabelQueue::Driver::Zpl) {
        // One picture, printed with the printer's own quantity command.
        QCOMPARE(job->zpl.count(QStringLiteral("~DGR:CUPS.GRF")), 1);
        QCOMPARE(job->labels.size(), copies);
    } else if (kind == LabelQueue::Driver::Epl2) {
        QCOMPARE(eplLabels(job->zpl), copies);
    } else {
        QCOMPARE(lineModeLabels(job->zpl.toLatin1()), copies);
    }
}

QTEST_MAIN(TestCopies)
#include "tst_copies.moc"
