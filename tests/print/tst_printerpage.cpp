// The page of real CUPS queues: the label stock and resolution their drivers set.

#include "print/PrinterPage.h"
#include "print/PrinterSurface.h"
#include "render/PrintingSurface.h"
#include "render/QtSurface.h"
#include "tests/support/LabelQueue.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <QtTest>

using kvl::print::PrinterPage;
using kvl::render::SurfaceError;
using kvl::test::LabelQueue;
using kvl::test::useAsDefaultPrinter;

// The tests make real queues with LabelQueue, read their page back through the print system and
// compare it with the size and resolution the queue was made with. One test goes on to print, and
// measures the picture of the label that the simulated printer received.
class TestPrinterPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void queuePage_data();
    void queuePage();
    void savedOptionsOverrideTheDefaults();
    void rawQueueHasNoPage();
    void defaultPrinterDpi();
    void bothFormsPrintTheSameLabel_data();
    void bothFormsPrintTheSameLabel();
    void descriptionParsedAgainOnlyWhenChanged();

private:
    // Whether label queues can be made here, found once in initTestCase before the first test.
    // Tests pass it to KVL_REQUIRE_LABEL_QUEUES ahead of making a queue.
    bool m_ready = false;
};

void TestPrinterPage::initTestCase()
{
    m_ready = LabelQueue::available();
}

void TestPrinterPage::queuePage_data()
{
    QTest::addColumn<QString>("pageSize");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<QSize>("dots");
    // Points per millimetre, as page sizes are compared in points.
    const double mm = 72.0 / 25.4;
    // Dots are rounded, not cut off: 100 mm at 203 dpi is 799.2 dots and gives 799, while 130 mm
    // is 1038.98 and gives 1039.
    QTest::newRow("custom mm, 203")
        << "Custom.100x130mm" << 203 << QSizeF(100 * mm, 130 * mm) << QSize(799, 1039);
    QTest::newRow("named 4x6 in, 300")
        << "w288h432" << 300 << QSizeF(288, 432) << QSize(1200, 1800);
    QTest::newRow("custom in, 600") << "Custom.2x1in" << 600 << QSizeF(144, 72) << QSize(1200, 600);
    // A half dot goes up: 468 points are 6.5 in, at 203 dpi 1319.5 dots, expected as 1320.
    QTest::newRow("named 4x6.5 in, 203")
        << "w288h468" << 203 << QSizeF(288, 468) << QSize(812, 1320);
}

void TestPrinterPage::queuePage()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    QFETCH(QString, pageSize);
    QFETCH(int, dpi);
    QFETCH(QSizeF, points);
    QFETCH(QSize, dots);
    LabelQueue queue(LabelQueue::Driver::Zpl, dpi, pageSize);
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    const PrinterPage page = kvl::print::printerPage(queue.name());
    QCOMPARE(page.queue, queue.name());
    QCOMPARE(page.dpiX, double(dpi));
    QCOMPARE(page.dpiY, double(dpi));
    // Millimetre sizes are no whole number of points (100 mm is 283.46), so the page may differ by
    // less than half a point, about 0.18 mm.
    QVERIFY2(std::abs(page.pagePoints.width() - points.width()) < 0.5 &&
                 std::abs(page.pagePoints.height() - points.height()) < 0.5,
             qPrintable(QStringLiteral("%1 x %2 pt")
                            .arg(page.pagePoints.width())
                            .arg(page.pagePoints.height())));
    // The driver prints the whole label: the printable area is the page.
    QCOMPARE(page.printablePoints.topLeft(), QPointF(0, 0));
    QCOMPARE(QSize(page.widthDots(), page.heightDots()), dots);
    QVERIFY(page.bilevelRasterDriver);
    QVERIFY(page.rasterHeader);
}

void TestPrinterPage::savedOptionsOverrideTheDefaults()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    LabelQueue queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    const QString ppd = QStringLiteral("/etc/cups/ppd/%1.ppd").arg(queue.name());
    QVERIFY(QFileInfo::exists(ppd));
    // The queue itself is set to 100 x 130 mm at 203 dpi. The options passed here must win for
    // both the media and the resolution: 288 points are 4 in, at 300 dpi 1200 dots.
    const PrinterPage page = kvl::print::printerPageFromPpd(
        queue.name(), ppd, {{"PageSize", "w288h432"}, {"Resolution", "300dpi"}});
    QCOMPARE(page.media, QStringLiteral("w288h432"));
    QCOMPARE(page.pagePoints, QSizeF(288, 432));
    QCOMPARE(page.dpiX, 300.0);
    QCOMPARE(page.widthDots(), 1200);
}

void TestPrinterPage::rawQueueHasNoPage()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    LabelQueue raw(LabelQueue::Driver::Raw, 203, QString());
    QVERIFY2(raw.problem().isEmpty(), qPrintable(raw.problem()));
    // Caught by hand because the message matters here: it has to name the raw queue as the reason.
    // For the unknown queue below, the type of the exception is enough.
    try {
        kvl::print::printerPage(raw.name());
        QFAIL("a raw queue has a page");
    } catch (const SurfaceError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("raw queue")),
                 error.what());
    }
    QVERIFY_THROWS_EXCEPTION(SurfaceError, kvl::print::printerPage(QStringLiteral("kvl-no-such")));
}

void TestPrinterPage::defaultPrinterDpi()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    LabelQueue queue(LabelQueue::Driver::Zpl, 300, QStringLiteral("w288h432"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    useAsDefaultPrinter(queue.name());
    QCOMPARE(kvl::print::defaultPrinterDpi(), std::optional<double>(300.0));
    LabelQueue raw(LabelQueue::Driver::Raw, 203, QString());
    useAsDefaultPrinter(raw.name());
    // A raw default printer gives no value, where printerPage throws for the same queue. The 300
    // dpi queue still exists at this point, so the result also shows that the current default is
    // asked and not the earlier one.
    QCOMPARE(kvl::print::defaultPrinterDpi(), std::nullopt);
}

void TestPrinterPage::bothFormsPrintTheSameLabel_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::newRow("printer's dots") << false;
    QTest::newRow("PDF of the page") << true;
}

// The PDF that a queue without a raster driver gets is laid out on the queue's page at 1:1 as
// well: through the print system's own conversion, the label keeps its place and size.
void TestPrinterPage::bothFormsPrintTheSameLabel()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    QFETCH(bool, pdf);
    LabelQueue queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));
    useAsDefaultPrinter(queue.name());

    using kvl::print::PrinterSurface;
    auto surface = PrinterSurface::forDefaultPrinter();
    // Both rows use the same ZPL queue, so the form is the only difference between them and the
    // same measurements must hold for each.
    surface->setPrinterForm(pdf ? PrinterSurface::PrinterForm::Pdf
                                : PrinterSurface::PrinterForm::Fastest);
    surface->BeginDocument();
    // Two copies must arrive as two labels, which is checked below before the first one is
    // measured.
    surface->setCopies(2);
    surface->setDrawWidth(2);
    // The outer border of the module label: 5070 x 7000 twips from (100, 150).
    surface->DrawLine(100, 150, 5170, 150, 0);
    // The far edges follow from the origin and size: 100 + 5070 = 5170 and 150 + 7000 = 7150
    // twips, about 91 x 126 mm, which fits on the 100 x 130 mm stock.
    surface->DrawLine(100, 7150, 5170, 7150, 0);
    surface->DrawLine(100, 150, 100, 7150, 0);
    surface->DrawLine(5170, 150, 5170, 7150, 0);
    surface->setFontName(QStringLiteral("Code 128"));
    surface->setFontSize(28.0f);
    surface->setCurrentX(400);
    surface->setCurrentY(5180);
    surface->PrintText(QStringLiteral("B{KM450M2612000123}B"));
    surface->EndDocument();

    const std::optional<LabelQueue::Job> job = queue.nextJob();
    QVERIFY2(job, "the printer received no job");
    QCOMPARE(job->labels.size(), 2);
    // One byte per pixel, so that the scan line can be indexed by x below.
    const QImage label = QImage(job->labels.first()).convertToFormat(QImage::Format_Grayscale8);
    // Grows to enclose the dark pixels. The barcode starts inside the border, so the border sets
    // the outer edges. A blank label leaves the box empty, and the size checks fail.
    QRect box;
    for (int y = 0; y < label.height(); ++y) {
        for (int x = 0; x < label.width(); ++x) {
            if (label.constScanLine(y)[x] < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    // A twip is 1/1440 in. At 203 dpi the border is expected at about 14.1, 21.1 with a size of
    // 714.7 x 986.8 dots, and half a millimetre of tolerance is about 4 dots.
    const double dotsPerTwip = 203.0 / 1440.0;
    const double halfMm = 0.5 / 25.4 * 203.0;
    const QString shown = QStringLiteral("border at %1,%2 size %3 x %4 dots")
                              .arg(box.left())
                              .arg(box.top())
                              .arg(box.width())
                              .arg(box.height());
    QVERIFY2(std::abs(box.left() - 100 * dotsPerTwip) <= halfMm, qPrintable(shown));
    QVERIFY2(std::abs(box.top() - 150 * dotsPerTwip) <= halfMm, qPrintable(shown));
    QVERIFY2(std::abs(box.width() - 5070 * dotsPerTwip) <= halfMm, qPrintable(shown));
    QVERIFY2(std::abs(box.height() - 7000 * dotsPerTwip) <= halfMm, qPrintable(shown));

    QProcess zbar;
    // With --raw the output is the decoded text without the barcode type in front. The "B{" and
    // "}B" around the printed text are not part of what is read.
    zbar.start(QStringLiteral("zbarimg"), {"--raw", "-q", job->labels.first()});
    QVERIFY(zbar.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(),
             QStringLiteral("KM450M2612000123"));
}

// A queue's parsed driver description serves later jobs only while its file stays the same
// version: one just written is parsed for every job, and an edit that keeps the size is seen
// by the very next job.
void TestPrinterPage::descriptionParsedAgainOnlyWhenChanged()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    using kvl::print::printerDescriptionReads;
    using kvl::print::printerPage;
    LabelQueue queue(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"));
    QVERIFY2(queue.problem().isEmpty(), qPrintable(queue.problem()));

    // The checks work on differences of this counter, so other reads before this point do not
    // matter.
    qint64 reads = printerDescriptionReads();
    QCOMPARE(printerPage(queue.name()).dpiX, 203.0);
    QCOMPARE(printerPage(queue.name()).dpiX, 203.0);
    QCOMPARE(printerDescriptionReads(), reads + 2);

    // Older than the racy window: parsed once, then kept.
    QThread::msleep(2100);
    // Taken anew after the pause: of the next two calls, the first parses and the second must be
    // served from what was kept.
    reads = printerDescriptionReads();
    QCOMPARE(printerPage(queue.name()).dpiX, 203.0);
    QCOMPARE(printerPage(queue.name()).dpiX, 203.0);
    QCOMPARE(printerDescriptionReads(), reads + 1);

    QFile ppd(QStringLiteral("/etc/cups/ppd/%1.ppd").arg(queue.name()));
    QVERIFY(ppd.open(QIODevice::ReadOnly));
    QByteArray bytes = ppd.readAll();
    ppd.close();
    const QByteArray before = "*DefaultResolution: 203dpi";
    // Without this check, a description worded differently would pass through the replacement
    // unchanged and the failure would show up only later, as a wrong resolution.
    QVERIFY(bytes.contains(before));
    // Both texts have the same length, so the file size cannot give the edit away.
    bytes.replace(before, "*DefaultResolution: 300dpi");
    QVERIFY(ppd.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(ppd.write(bytes), bytes.size());
    ppd.close();
    QCOMPARE(printerPage(queue.name()).dpiX, 300.0);

    kvl::print::forgetPrinterDescriptions();
    // Read after the edited file has been parsed, so that the difference covers the one call that
    // follows.
    reads = printerDescriptionReads();
    QCOMPARE(printerPage(queue.name()).dpiX, 300.0);
    QCOMPARE(printerDescriptionReads(), reads + 1);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestPrinterPage)
#include "tst_printerpage.moc"
