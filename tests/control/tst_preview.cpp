// Label previews through the control's public preview surface: the example label to PNG and
// PDF files at a chosen resolution, read back with zbarimg.
#include "tests/control/KorvelFixture.h"
#include "tests/support/BarcodeReader.h"
#include "tests/support/LabelQueue.h"

#include "control/Preview.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

using namespace kvl;
using namespace kvl::test;

namespace
{

// The request and the barcode check share this constant, so the text read back is compared with
// exactly what was asked for.
const QString kSerial = QStringLiteral("KM450M2612000123");

} // namespace

// The tests that draw share one line folder: initTestCase fills it once, and labelToFile both
// reads its settings there and writes its pictures there. The other two tests leave the folder
// alone and call the preview functions directly.
class TestPreview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void labelToFile_data();
    void labelToFile();
    void badArgumentsThrow_data();
    void badArgumentsThrow();
    void printerResolution_data();
    void printerResolution();

private:
    LineFolder m_line;
};

void TestPreview::initTestCase()
{
    copyExampleLine(m_line);
    // The example's serial lines are devices of a real line: none here, the check is off.
    QFile ini(m_line.folder.file(QStringLiteral("info.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    ini.close();
    // This only checks the example file and changes nothing in it. With the check switched on,
    // labelToFile would depend on a serial device, and its expectation of no codes would no longer
    // hold on every machine. A failure here keeps the test functions from running.
    QVERIFY(text.contains("STATUS_CHK=False"));
}

void TestPreview::labelToFile_data()
{
    QTest::addColumn<PreviewFormat>("format");
    QTest::addColumn<double>("dpi");
    QTest::newRow("png 203 dpi") << PreviewFormat::Png << 203.0;
    QTest::newRow("png 600 dpi") << PreviewFormat::Png << 600.0;
    QTest::newRow("pdf 300 dpi") << PreviewFormat::Pdf << 300.0;
}

void TestPreview::labelToFile()
{
    QFETCH(PreviewFormat, format);
    QFETCH(double, dpi);
    const bool png = format == PreviewFormat::Png;
    const QString file = m_line.folder.file(png ? "preview.png" : "preview.pdf");
    // Both PNG rows write the same name, so the file of an earlier row has to go before it can be
    // mistaken for this one's.
    QFile::remove(file);

    Korvel control;
    control.setSetPath(m_line.folder.path());
    CodeRecorder recorder(control);
    control.setPrintingSurface(previewSurface(file, format, dpi));
    QString model = QStringLiteral("KM-450M-144H");
    QString serial = kSerial;
    qint16 qty = 2;
    QString glass = QStringLiteral("GL2612A0001;GL2612B0002;");
    QString weight = QStringLiteral("24.5");
    QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));
    QCOMPARE(recorder.codes, QStringList());
    // Drawn glass IDs are consumed from the host's variable.
    QCOMPARE(glass, QString());

    QString picture = file;
    if (png) {
        const QImage image(file);
        // The default page, 100 x 130 mm, at the chosen resolution.
        QCOMPARE(image.size(), QSize(qRound(100 / 25.4 * dpi), qRound(130 / 25.4 * dpi)));
        // The file also has to carry its resolution, or its printed size would be lost: 203 dpi is
        // 7992 dots per metre.
        QCOMPARE(image.dotsPerMeterX(), qRound(dpi / 0.0254));
    } else {
        QProcess raster;
        const QString prefix = m_line.folder.file(QStringLiteral("page"));
        // A PDF has no pixels for the barcode reader, so its page is rasterized first. With
        // -singlefile the output is the prefix plus ".png", without a page number.
        raster.start(QStringLiteral("pdftoppm"),
                     {"-r", "300", "-png", "-singlefile", file, prefix});
        // This is false on a timeout and also when pdftoppm could not be started, so a missing
        // tool fails here.
        QVERIFY(raster.waitForFinished(60000));
        QCOMPARE(raster.exitCode(), 0);
        picture = prefix + QStringLiteral(".png");
    }
    QCOMPARE(decodeBarcodes(picture), kSerial);
}

void TestPreview::badArgumentsThrow_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QSizeF>("pageMm");
    // Each row spoils one argument and keeps the others valid, so an exception can be put down to
    // that argument.
    QTest::newRow("no path") << QString() << 300.0 << QSizeF(100, 130);
    QTest::newRow("dpi too low") << "a.png" << 49.0 << QSizeF(100, 130);
    QTest::newRow("dpi too high") << "a.png" << 1201.0 << QSizeF(100, 130);
    QTest::newRow("empty page") << "a.png" << 300.0 << QSizeF(0, 130);
}

void TestPreview::badArgumentsThrow()
{
    QFETCH(QString, path);
    QFETCH(double, dpi);
    QFETCH(QSizeF, pageMm);
    // The exception has to come from building the surface, before any label is requested, and in
    // both formats.
    for (const PreviewFormat format : {PreviewFormat::Png, PreviewFormat::Pdf})
        QVERIFY_THROWS_EXCEPTION(render::SurfaceError, previewSurface(path, format, dpi, pageMm));
}

void TestPreview::printerResolution_data()
{
    QTest::addColumn<int>("dpi"); // 0: the default printer is a queue that does not exist
    QTest::newRow("203 dpi queue") << 203;
    QTest::newRow("300 dpi queue") << 300;
    QTest::newRow("no such queue") << 0;
}

void TestPreview::printerResolution()
{
    QFETCH(int, dpi);
    KVL_REQUIRE_LABEL_QUEUES(LabelQueue::available());
    std::unique_ptr<LabelQueue> queue;
    QString name = QStringLiteral("kvl-no-such-queue-%1").arg(QCoreApplication::applicationPid());
    if (dpi > 0) {
        // The queue belongs to this function and lives until it returns, so it still exists while
        // the resolution is looked up.
        queue = std::make_unique<LabelQueue>(LabelQueue::Driver::Zpl, dpi,
                                             QStringLiteral("Custom.100x130mm"));
        QVERIFY2(queue->problem().isEmpty(), qPrintable(queue->problem()));
        name = queue->name();
    }
    // This test's default printer only, not the machine's.
    useAsDefaultPrinter(name);
    const std::optional<double> found = defaultPrinterDpi();
    // Cleared before the checks, because a failed check returns at once and would leave the
    // variable set for the next row.
    qunsetenv("PRINTER");
    if (dpi > 0) {
        QVERIFY(found.has_value());
        QCOMPARE(*found, double(dpi));
    } else {
        // An unknown queue gives no value at all, not some usual resolution.
        QVERIFY(!found.has_value());
    }
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
