// Barcodes of real label jobs rendered to PNG and read back with zbarimg: what a scanner at the
// end of the line reads is exactly the serial printed beside it.

#include "label/PrintJob.h"
#include "render/QtSurface.h"
#include "tests/label/LabelJobFixture.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

using namespace kvl;
using namespace kvl::test;

namespace
{

constexpr double kDpi = 300.0;
const QString kSerial = QStringLiteral("KM450M2612000123");

// What zbarimg reads, as "TYPE:data" lines; only the line end that zbarimg adds after each
// symbol is taken off, so a line end inside the data shows.
QString readSymbols(const QString& png)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    if (!zbar.waitForFinished(60000))
        return QStringLiteral("zbarimg did not finish");
    QString out = QString::fromUtf8(zbar.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

// A label of one barcode with its text line and date stamp.
void setUpLayout(LabelJob& job, const QString& font, const QString& symbology = QString())
{
    job.host.clock = [] { return QDateTime(QDate(2026, 12, 25), QTime(9, 30)); };
    job.host.layout["Barcode_Print"]["Value"] = "True";
    job.host.layout["Barcode_0"] = {{"Print", "True"},
                                    {"FontName", font},
                                    {"Barcode_Height", "40"},
                                    {"XXXX", "300"},
                                    {"YYYY", "1000"}};
    if (!symbology.isEmpty())
        job.host.layout["Barcode_0"]["SYMBOLOGY"] = symbology;
    job.host.layout["BarcodeTxt_0"] = textKeys("400", "2200");
    job.host.layout["PresentDate_0"] = textKeys("400", "2600");
    job.host.layout["PresentDate_0"]["Print"] = "True";
}

// The label for scan as a PNG at 300 dpi; empty when the job raised a code.
QString renderLabel(LabelJob& job, const QString& scan, const QString& name)
{
    const QString png = job.host.testFolder().file(name + QStringLiteral(".png"));
    const auto surface = render::QtSurface::forPng(png, kDpi);
    QString glass;
    label::PrintLabel(job.host, *surface, {}, scan, job.prnQty, glass, QString());
    return job.host.raised.isEmpty() ? png : QString();
}

} // namespace

class TestBarcodeRender : public QObject
{
    Q_OBJECT

private slots:
    void controlCharactersReachNeitherBarsNorText_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::newRow("CR LF at the end, as a scanner ends a scan") << kSerial + "\r\n";
        QTest::newRow("CR LF at the start") << "\r\n" + kSerial;
        QTest::newRow("CR LF inside") << "KM450M26\r\n12000123";
        QTest::newRow("tab inside, DEL at the end") << "KM450M26\t12000123\x7f";
    }

    // The scan as the host passed it on gives exactly the serial in the symbol, and the same
    // label, dot for dot, as the serial alone: the text line holds nothing else either.
    void controlCharactersReachNeitherBarsNorText()
    {
        QFETCH(QString, scan);
        LabelJob job;
        setUpLayout(job, QStringLiteral("Code 128"));
        const QString dirty = renderLabel(job, scan, QStringLiteral("scan"));
        QVERIFY2(!dirty.isEmpty(), qPrintable(job.host.raised.join(' ')));
        const QString clean = renderLabel(job, kSerial, QStringLiteral("serial"));
        QVERIFY(!clean.isEmpty());

        QCOMPARE(readSymbols(dirty), "CODE-128:" + kSerial);
        const QImage label(dirty);
        QVERIFY(!label.isNull());
        QVERIFY(label == QImage(clean));
    }

    void symbologyKeyDecidesTheBars_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("symbology");
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("read");
        // Lower case, which Code 39 cannot hold: the key's Code 128 draws it.
        QTest::newRow("Code 128 over a Code 39 font") << "Code 39"
                                                      << "Code128"
                                                      << "km450m-2612000123"
                                                      << "CODE-128:km450m-2612000123";
        QTest::newRow("QR in a text font") << "Arial"
                                           << "QR" << kSerial + "\r\n"
                                           << "QR-Code:" + kSerial;
        QTest::newRow("EAN-13 over a Code 128 font") << "Libre Barcode 128"
                                                     << "ean13"
                                                     << "5901234123457"
                                                     << "EAN-13:5901234123457";
        QTest::newRow("Code 39 for a barcode font of none")
            << "XYZ Barcode"
            << "Code 39" << kSerial << "CODE-39:" + kSerial;
        QTest::newRow("font alone: a migrated family") << "IDAutomationHC39M"
                                                       << "" << kSerial << "CODE-39:" + kSerial;
    }

    void symbologyKeyDecidesTheBars()
    {
        QFETCH(QString, font);
        QFETCH(QString, symbology);
        QFETCH(QString, scan);
        QFETCH(QString, read);
        LabelJob job;
        setUpLayout(job, font, symbology);
        const QString png = renderLabel(job, scan, QStringLiteral("label"));
        QVERIFY2(!png.isEmpty(), qPrintable(job.host.raised.join(' ')));
        QCOMPARE(readSymbols(png), read);
    }

    // A barcode font of no symbology known here prints nothing: no label with the serial in
    // a stand-in font.
    void barcodeFontOfNoSymbologyPrintsNoLabel()
    {
        LabelJob job;
        setUpLayout(job, QStringLiteral("XYZ Barcode"));
        const QString png = job.host.testFolder().file(QStringLiteral("refused.png"));
        const auto surface = render::QtSurface::forPng(png, kDpi);
        QString glass;
        label::PrintLabel(job.host, *surface, {}, kSerial, job.prnQty, glass, QString());
        QCOMPARE(job.host.raised, QStringList{"100"});
        QVERIFY(!QFileInfo::exists(png));
    }
};

QTEST_MAIN(TestBarcodeRender)
#include "tst_barcoderender.moc"
