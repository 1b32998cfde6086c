// Labels on real CUPS queues with the ZPL label-printer driver, read back from the dots the
// virtual label printer received.

#include "tests/support/LabelQueue.h"
#include "tests/support/TestFolder.h"
#include "tests/tools/CliRun.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace kvl::test;

namespace
{

constexpr double TwipsPerMm = 1440.0 / 25.4;

// Bounding box of the black dots.
QRect blackBounds(const QImage& picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QRect box;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        int first = -1;
        int last = -1;
        for (int x = 0; x < grey.width(); ++x) {
            if (row[x] < 128) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0)
            box |= QRect(first, y, last - first + 1, 1);
    }
    return box;
}

// Length of the black run through the dot at (x, y), across (horizontal) or down.
int blackRun(const QImage& grey, int x, int y, bool across)
{
    const auto black = [&grey](int px, int py) {
        return px >= 0 && py >= 0 && px < grey.width() && py < grey.height() &&
               grey.constScanLine(py)[px] < 128;
    };
    if (!black(x, y))
        return 0;
    const int dx = across ? 1 : 0;
    const int dy = across ? 0 : 1;
    int begin = 0;
    while (black(x + (begin - 1) * dx, y + (begin - 1) * dy))
        --begin;
    int end = 0;
    while (black(x + (end + 1) * dx, y + (end + 1) * dy))
        ++end;
    return end - begin + 1;
}

// Whether two pictures have the same black dots, where one is larger: white beyond the other.
bool sameDots(const QImage& a, const QImage& b)
{
    const QImage greyA = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage greyB = b.convertToFormat(QImage::Format_Grayscale8);
    const int width = std::max(a.width(), b.width());
    const int height = std::max(a.height(), b.height());
    const auto black = [](const QImage& grey, int x, int y) {
        return x < grey.width() && y < grey.height() && grey.constScanLine(y)[x] < 128;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (black(greyA, x, y) != black(greyB, x, y))
                return false;
        }
    }
    return true;
}

QString mm(const QRect& box, double dpi)
{
    const double k = 25.4 / dpi;
    return QStringLiteral("%1,%2 %3 x %4 mm")
        .arg(box.left() * k, 0, 'f', 2)
        .arg(box.top() * k, 0, 'f', 2)
        .arg(box.width() * k, 0, 'f', 2)
        .arg(box.height() * k, 0, 'f', 2);
}

} // namespace

class TestLabelPrinter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void labelMatchesThePreview_data();
    void labelMatchesThePreview();
    void symbolTooWideForThePageIsNotPrinted();
    void rawQueueIsRefused();
    void previewAtThePrinterResolution();
    void wholeLineWithoutHardware_data();
    void wholeLineWithoutHardware();
    void queueAndCopiesAsLpTakesThem_data();
    void queueAndCopiesAsLpTakesThem();

private:
    Run print(const LabelQueue& queue, const QStringList& extra);
    LabelQueue* queue(int dpi);

    TestFolder m_line;
    std::unique_ptr<LabelQueue> m_queue203;
    std::unique_ptr<LabelQueue> m_queue300;
    bool m_ready = false;
};

void TestLabelPrinter::initTestCase()
{
    m_line.copyExampleLayout();
    QCOMPARE(kvllabel({"db", "init", m_line.path()}).exitCode, 0);
    QCOMPARE(kvllabel({"db", "import", m_line.path(), examplesDir() + "/models.csv"}).exitCode, 0);
    if (!LabelQueue::available())
        return;
    // A named label stock and a custom one.
    m_queue203 = std::make_unique<LabelQueue>(LabelQueue::Driver::Zpl, 203,
                                              QStringLiteral("Custom.100x130mm"));
    m_queue300 =
        std::make_unique<LabelQueue>(LabelQueue::Driver::Zpl, 300, QStringLiteral("w288h432"));
    QVERIFY2(m_queue203->problem().isEmpty(), qPrintable(m_queue203->problem()));
    QVERIFY2(m_queue300->problem().isEmpty(), qPrintable(m_queue300->problem()));
    m_ready = true;
}

LabelQueue* TestLabelPrinter::queue(int dpi)
{
    return dpi == 203 ? m_queue203.get() : m_queue300.get();
}

Run TestLabelPrinter::print(const LabelQueue& queue, const QStringList& extra)
{
    // The queue is this test's default printer, without touching the machine's settings.
    return kvllabel(QStringList{"print", m_line.path(), "KM-450M-144H", "--glass",
                                "GL2612A0001;GL2612B0002;", "--weight", "24.5"} +
                        extra,
                    environmentPrintingTo(queue.name()));
}

void TestLabelPrinter::labelMatchesThePreview_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("serial");
    for (const int dpi : {203, 300}) {
        for (const char* serial :
             {"KM450M26", "KM450M2612000123", "KM450M2612000123456789012345AB"}) {
            QTest::addRow("%d dpi, %d characters", dpi, int(qstrlen(serial))) << dpi << serial;
        }
    }
}

void TestLabelPrinter::labelMatchesThePreview()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    QFETCH(int, dpi);
    QFETCH(QString, serial);
    LabelQueue& printer = *queue(dpi);

    // Previews before and after the print: the date stamp of one of them is the printed one's.
    const auto makePreview = [&](const QString& name) {
        const QString file = m_line.file(name);
        const Run previewed = kvllabel({"print", m_line.path(), "KM-450M-144H", "--serial", serial,
                                        "--glass", "GL2612A0001;GL2612B0002;", "--weight", "24.5",
                                        "--output", file, "--dpi", QString::number(dpi)});
        return previewed.lines.value(0) == QLatin1String("OK") ? QImage(file) : QImage();
    };
    const QImage before = makePreview(QStringLiteral("before.png"));
    const Run printed = print(printer, {"--serial", serial, "--qty", "3"});
    QVERIFY2(printed.lines.value(0) == QLatin1String("OK"),
             qPrintable(printed.lines.join(' ') + printed.errors));
    const std::optional<LabelQueue::Job> job = printer.nextJob();
    QVERIFY2(job, "the printer received no job");
    // The driver's own form: the page downloaded as a graphic, recalled for each label.
    QVERIFY(job->zpl.contains(QStringLiteral("~DG")));
    QVERIFY(job->zpl.contains(QStringLiteral("^XG")));
    QCOMPARE(job->labels.size(), 3);

    const QImage after = makePreview(QStringLiteral("after.png"));
    QVERIFY(!before.isNull() && !after.isNull());

    const QImage label(job->labels.first());
    QVERIFY(!label.isNull());
    const QImage& preview = after;
    const QRect onLabel = blackBounds(label);
    const QRect onPreview = blackBounds(preview);
    const QString shown =
        QStringLiteral("printed %1, preview %2").arg(mm(onLabel, dpi), mm(onPreview, dpi));
    qInfo("%s", qPrintable(shown));
    const double dotsIn05mm = 0.5 / 25.4 * dpi;
    // Drawn from the printable area's origin at 1:1: the outer border from (100, 150) twips.
    QVERIFY2(std::abs(onLabel.left() - 100 / 1440.0 * dpi) <= dotsIn05mm, qPrintable(shown));
    QVERIFY2(std::abs(onLabel.top() - 150 / 1440.0 * dpi) <= dotsIn05mm, qPrintable(shown));
    for (const auto& [a, b] : {std::pair{onLabel.left(), onPreview.left()},
                               {onLabel.top(), onPreview.top()},
                               {onLabel.right(), onPreview.right()},
                               {onLabel.bottom(), onPreview.bottom()}})
        QVERIFY2(std::abs(a - b) <= dotsIn05mm, qPrintable(shown));
    // The printer gets the very dots of a preview at its resolution.
    QVERIFY2(sameDots(label, before) || sameDots(label, after),
             "the printed label differs from the preview");
    // The label is the same dots on every copy.
    for (const QString& copy : job->labels)
        QCOMPARE(QImage(copy), label);

    // Frame lines in whole printer dots: 2, and 5 for the warning box.
    const QImage grey = label.convertToFormat(QImage::Format_Grayscale8);
    const auto dot = [dpi](double twips) { return int(twips * dpi / 1440.0); };
    struct Line {
        double x;
        double y;
        bool across; // measured across a vertical line
        int width;
    };
    const Line lines[] = {
        {100, 6300, true, 2},   // outer border, left
        {200, 6300, true, 2},   // glass-ID box, left
        {250, 6300, true, 5},   // warning box, left
        {5020, 6300, true, 5},  // warning box, right
        {2600, 150, false, 2},  // outer border, top
        {2600, 4850, false, 2}, // glass-ID box, top
        {2600, 4950, false, 5}, // warning box, top
    };
    for (const Line& line : lines) {
        QCOMPARE(blackRun(grey, dot(line.x), dot(line.y), line.across), line.width);
    }

    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {"--raw", "-q", job->labels.first()});
    QVERIFY(zbar.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), serial);
}

void TestLabelPrinter::symbolTooWideForThePageIsNotPrinted()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    // 354 modules of Code 128: not even at 2 dots between x = 400 twips and the right edge of
    // a 100 mm label at 203 dpi.
    LabelQueue& printer = *m_queue203;
    const Run printed = print(printer, {"--serial", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"});
    QCOMPARE(printed.lines.value(0), QStringLiteral("NG"));
    QVERIFY2(printed.lines.contains(QStringLiteral("100")), qPrintable(printed.lines.join(' ')));
    QVERIFY2(printed.errors.contains(QStringLiteral("does not fit")), qPrintable(printed.errors));
    QVERIFY(!printer.nextJob(1500));
}

void TestLabelPrinter::rawQueueIsRefused()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    LabelQueue raw(LabelQueue::Driver::Raw, 203, QString());
    QVERIFY2(raw.problem().isEmpty(), qPrintable(raw.problem()));
    const Run printed = print(raw, {"--serial", "KM450M2612000123"});
    QCOMPARE(printed.lines.value(0), QStringLiteral("NG"));
    QVERIFY2(printed.lines.contains(QStringLiteral("100")), qPrintable(printed.lines.join(' ')));
    QVERIFY2(printed.errors.contains(QStringLiteral("raw queue")), qPrintable(printed.errors));
    QVERIFY(!raw.nextJob(1500));
}

void TestLabelPrinter::previewAtThePrinterResolution()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    const QProcessEnvironment environment = environmentPrintingTo(m_queue203->name());
    const QString file = m_line.file(QStringLiteral("printer-dpi.png"));
    struct Case {
        QStringList dpi;
        int expected;
    };
    for (const Case& c :
         {Case{{"--dpi", "printer"}, 203}, Case{{}, 300}, Case{{"--dpi", "600"}, 600}}) {
        const Run run = kvllabel(QStringList{"print", m_line.path(), "KM-450M-144H", "--serial",
                                             "KM450M26", "--output", file} +
                                     c.dpi,
                                 environment);
        QCOMPARE(run.lines.value(0), QStringLiteral("OK"));
        const QImage preview(file);
        QCOMPARE(qRound(preview.dotsPerMeterX() * 0.0254), c.expected);
        // The default page of the previews, 100 x 130 mm, at that resolution.
        QCOMPARE(preview.width(), qRound(100.0 / 25.4 * c.expected));
    }
    const Run wrong =
        kvllabel({"print", m_line.path(), "KM-450M-144H", "--output", file, "--dpi", "fine"});
    QCOMPARE(wrong.exitCode, 2);
}

void TestLabelPrinter::wholeLineWithoutHardware_data()
{
    QTest::addColumn<QStringList>("status");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("labels");
    QTest::newRow("fit to print") << QStringList{} << QStringList{"OK"} << 1;
    QTest::newRow("paper out") << QStringList{"--paper-out"} << QStringList{"NG", "5"} << 0;
}

// One virtual printer on both sides: the status check on its serial line, the label through
// the ZPL queue on its network side.
void TestLabelPrinter::wholeLineWithoutHardware()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    QFETCH(QStringList, status);
    QFETCH(QStringList, lines);
    QFETCH(int, labels);
    LabelQueue printer(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"), status);
    QVERIFY2(printer.problem().isEmpty(), qPrintable(printer.problem()));

    TestFolder line;
    QFile example(examplesDir() + QStringLiteral("/line1/info.ini"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    QByteArray ini = example.readAll();
    QVERIFY(ini.contains("COM1=/dev/ttyS0") && ini.contains("STATUS_CHK=False"));
    ini.replace("COM1=/dev/ttyS0", "COM1=" + printer.statusLine().toUtf8());
    ini.replace("STATUS_CHK=False", "STATUS_CHK=True");
    line.write(QStringLiteral("info.ini"), ini);
    line.copyExample(QStringLiteral("line1/logo.png"));
    QCOMPARE(kvllabel({"db", "init", line.path()}).exitCode, 0);
    QCOMPARE(kvllabel({"db", "import", line.path(), examplesDir() + "/models.csv"}).exitCode, 0);

    const QProcessEnvironment environment = environmentPrintingTo(printer.name());
    const Run printed = kvllabel(
        {"print", line.path(), "KM-450M-144H", "--serial", "KM450M2612000123"}, environment);
    QCOMPARE(printed.lines.mid(0, lines.size()), lines);
    const std::optional<LabelQueue::Job> job = printer.nextJob(labels ? 20000 : 1500);
    QCOMPARE(job ? int(job->labels.size()) : 0, labels);
}

void TestLabelPrinter::queueAndCopiesAsLpTakesThem_data()
{
    QTest::addColumn<QStringList>("options"); // QUEUE stands for the queue's name
    QTest::addColumn<bool>("checkFails");     // the status check on a port that does not exist
    QTest::addColumn<QStringList>("lines");   // before the request id
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("-d QUEUE -n 3")
        << QStringList{"-d", "QUEUE", "-n", "3"} << false << QStringList{"OK"} << 3 << 0;
    QTest::newRow("--printer=QUEUE --copies=2")
        << QStringList{"--printer=QUEUE", "--copies=2"} << false << QStringList{"OK"} << 2 << 0;
    QTest::newRow("-dQUEUE --qty 1")
        << QStringList{"-dQUEUE", "--qty", "1"} << false << QStringList{"OK"} << 1 << 0;
    QTest::newRow("printed, the status check failed")
        << QStringList{"-d", "QUEUE"} << true << QStringList{"NG", "10", "14", "14"} << 1 << 3;
}

// -d names the queue over LPDEST and PRINTER, as lp does; the job the print system made is told
// as lp tells it, and holds the copies asked for.
void TestLabelPrinter::queueAndCopiesAsLpTakesThem()
{
    KVL_REQUIRE_LABEL_QUEUES(m_ready);
    QFETCH(QStringList, options);
    QFETCH(bool, checkFails);
    QFETCH(QStringList, lines);
    QFETCH(int, labels);
    QFETCH(int, exitCode);
    LabelQueue& printer = *m_queue203;
    TestFolder line;
    line.copyExampleLayout();
    if (checkFails) {
        QByteArray ini = readAll(line.file(QStringLiteral("info.ini")));
        QVERIFY(ini.contains("STATUS_CHK=False\nPORT=COM1"));
        line.write(QStringLiteral("info.ini"),
                   ini.replace("STATUS_CHK=False\nPORT=COM1", "STATUS_CHK=True\nPORT=COM200"));
    }
    QCOMPARE(kvllabel({"db", "init", line.path()}).exitCode, 0);
    QCOMPARE(kvllabel({"db", "import", line.path(), examplesDir() + "/models.csv"}).exitCode, 0);

    // Queues that do not exist, where the print system would look without -d.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LPDEST"), QStringLiteral("kvltest-no-such-queue-a"));
    environment.insert(QStringLiteral("PRINTER"), QStringLiteral("kvltest-no-such-queue-b"));
    options.replaceInStrings(QStringLiteral("QUEUE"), printer.name());
    const Run run = kvllabel(
        QStringList{"print", line.path(), "KM-450M-144H", "--serial", "KM450M26"} + options,
        environment);
    QCOMPARE(run.lines.mid(0, lines.size()), lines);
    QCOMPARE(run.lines.size(), lines.size() + 1);
    const QRegularExpression requestId(
        QStringLiteral("^request id is %1-(\\d+) \\(1 file\\(s\\)\\)$")
            .arg(QRegularExpression::escape(printer.name())));
    const QRegularExpressionMatch match = requestId.match(run.lines.last());
    QVERIFY2(match.hasMatch(), qPrintable(run.lines.join('\n') + run.errors));
    QCOMPARE(run.exitCode, exitCode);

    const std::optional<LabelQueue::Job> job = printer.nextJob();
    QVERIFY2(job, "the printer received no job");
    QCOMPARE(int(job->labels.size()), labels);
    // The id is the print system's own for that job.
    const Run jobs = runProgram(QStringLiteral("lpstat"), {"-W", "all", "-o", printer.name()});
    QVERIFY2(jobs.lines.join('\n').contains(printer.name() + "-" + match.captured(1) + " "),
             qPrintable(jobs.lines.join('\n')));
}

QTEST_MAIN(TestLabelPrinter)
#include "tst_labelprinter.moc"
