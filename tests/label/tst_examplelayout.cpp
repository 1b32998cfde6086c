/*
 * Prints the example label from its real layout file, pictures and demo models, and checks the
 * finished label instead of single settings. Each test fills a temporary folder with the example,
 * then runs the job either on the recording surface, to check contents and positions, or on a Qt
 * surface that writes a PNG or PDF. The font substitutions are installed once before all tests,
 * because the measured text widths depend on them.
 */
#include "label/PrintJob.h"
#include "render/Fonts.h"
#include "render/QtSurface.h"
#include "tests/label/LabelJobFixture.h"

#ifdef KVL_HAVE_INI_READER
#include "settings/IniFile.h"
#endif

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace kvl::test;

namespace
{

// The outer border of the label, in twips.
const QRectF kBorder(QPointF(100, 150), QPointF(5170, 7150));

// Splits one CSV record into its fields. Commas inside quotes belong to the field, and a doubled
// quote there stands for one: a,"b ""c"", d",e gives three fields, the second being b "c", d. An
// empty line gives one empty field. A field cannot span lines, as the caller splits the file at
// line ends first.
QStringList parseCsvLine(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // The pair must be tested before the single quote, or the first of the two would close
            // the field. The extra step of i skips the second one.
            if (c == '"' && i + 1 < line.size() && line.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here; a line ending in a comma gets an empty
    // last field.
    fields.append(field);
    return fields;
}

// The records of the example line's demo models, header line left out.
QList<QStringList> exampleModels()
{
    QFile file(examplesDir() + "/models.csv");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> models;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Starts at 1 to pass the header. Trimming takes off the CR that stays behind when a file with
    // CR LF ends is split at LF.
    for (qsizetype i = 1; i < lines.size(); ++i)
        models.append(parseCsvLine(lines.at(i).trimmed()));
    return models;
}

// Numbers are padded to five digits and every ID ends with a semicolon, the last one too: a count
// of 2 gives "GL240300001;GL240300002;".
QString glassIds(int count)
{
    QString ids;
    for (int n = 1; n <= count; ++n)
        ids += QString("GL2403%1;").arg(n, 5, 10, QChar('0'));
    return ids;
}

// A line folder holding the example's info.ini and pictures, read as the control reads it.
void useExampleLine(RecordingHost& host)
{
    host.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(7, 5)); };
    host.testFolder().copyExampleLayout();
#ifdef KVL_HAVE_INI_READER
    const QString path = host.iniPath();
    // The path is captured by value because the host keeps this function and calls it after the
    // local variable is gone.
    host.reader = [path](const QString& section, const QString& key) {
        return kvl::settings::GetIniValue(section, key, path);
    };
#else
    QFile file(host.iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    host.layout = parseIni(file.readAll());
#endif
}

// Size of a printed text in twips, measured in its font at 1440 dots per inch.
QSizeF textSize(const kvl::label::RecordingSurface::Drawing& drawing, const QString& text)
{
    // A twip is 1/1440 inch, so at 1440 dots per inch one pixel of the metrics is one twip. Qt
    // wants dots per metre: 1440 / 0.0254 is about 56693. One pixel of image is enough, as only
    // the resolution counts.
    QImage device(1, 1, QImage::Format_Mono);
    device.setDotsPerMeterX(qRound(1440 / 0.0254));
    device.setDotsPerMeterY(qRound(1440 / 0.0254));
    QFont font(drawing.state.fontName);
    font.setPointSizeF(drawing.state.fontSize);
    font.setBold(drawing.state.fontBold);
    font.setItalic(drawing.state.fontItalic);
    const QFontMetricsF metrics(font, &device);
    // The height is that of the font's line, not of the ink, so it is the same for every text in
    // that font.
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

} // namespace

class TestExampleLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyModelFitsTheBorder_data();
    void everyModelFitsTheBorder();
    void renderedBarcodeReadsBack();
    void labelOnStock_data();
    void labelOnStock();
};

void TestExampleLayout::initTestCase()
{
    kvl::render::installFontSubstitutions();
}

void TestExampleLayout::everyModelFitsTheBorder_data()
{
    QTest::addColumn<QStringList>("record");
    const auto models = exampleModels();
    // Without models a row with an empty record is added, which fails the field count, so a
    // missing file shows up as a failure and not as a test without models.
    if (models.isEmpty())
        QTest::newRow("models.csv missing") << QStringList();
    for (const QStringList& model : models)
        QTest::newRow(qPrintable(model.value(0))) << model;
}

void TestExampleLayout::everyModelFitsTheBorder()
{
    QFETCH(QStringList, record);
    QCOMPARE(record.size(), 9);
    LabelJob job;
    useExampleLine(job.host);
    job.modelFields = record;
    job.scanData = "KM2403050001";
    // One ID more than the label prints, so that the job has to leave the last one in glassId.
    job.glassId = glassIds(21);
    job.totalWeight = "24.6";
    job.run();

    QCOMPARE(job.host.raised, QStringList());
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.surface.log().last(), QString("EndDocument"));
    QCOMPARE(job.surface.endedDocuments().size(), 1);

    // Every group drew: the 25 frame lines, the logo, the record, 20 glass IDs and the 21st
    // left over, the weight, the count, the barcode with its text and stamp.
    QCOMPARE(job.logLines("DrawLine").size(), 25);
    QCOMPARE(job.logLines("DrawPicture").size(), 1);
    for (const QString& field : record)
        QVERIFY2(job.surface.log().contains("PrintText=" + field), qPrintable(field));
    QCOMPARE(job.logLines("PrintText=GL2403").size(), 20);
    // The job takes the printed IDs out of the string it was given and leaves the rest, with its
    // semicolon, for the next label.
    QCOMPARE(job.glassId, QString("GL240300021;"));
    QCOMPARE(job.logLines("PrintNumber"), QStringList{"PrintNumber=20"});
    QVERIFY(job.surface.log().contains("PrintText=24.6"));
    QVERIFY(job.surface.log().contains("PrintText=B{KM2403050001}B"));
    QVERIFY(job.surface.log().contains("PrintText=KM2403050001"));
    QVERIFY(job.surface.log().contains("PrintText=202403050705"));

    for (const auto& drawing : job.surface.endedDocuments().at(0).drawings) {
        // A line may run leftwards or upwards; normalizing puts its smaller coordinates in
        // topLeft.
        const QRectF area = drawing.area.normalized();
        // The corners are tested one at a time because QRectF never contains a rectangle without
        // width or height, such as a straight line. Points on the edge count as inside, so the
        // border's own lines pass.
        QVERIFY2(kBorder.contains(area.topLeft()) && kBorder.contains(area.bottomRight()),
                 qPrintable(drawing.call));
        // Texts in a text font must also end inside the border.
        if (drawing.call.startsWith("PrintText=B{"))
            continue;
        // The text starts after the call's name: "PrintText=" has 10 characters and "PrintNumber="
        // has 12. A number is measured in the form numberText gives it. Lines and pictures leave
        // the text empty and are done.
        QString text;
        if (drawing.call.startsWith("PrintText="))
            text = drawing.call.mid(10);
        else if (drawing.call.startsWith("PrintNumber="))
            text = kvl::render::numberText(drawing.call.mid(12).toShort());
        if (text.isEmpty())
            continue;
        const QRectF extent(area.topLeft(), textSize(drawing, text));
        QVERIFY2(kBorder.contains(extent.bottomRight()), qPrintable(QString("%1 ends at %2,%3")
                                                                        .arg(drawing.call)
                                                                        .arg(extent.right())
                                                                        .arg(extent.bottom())));
    }
}

void TestExampleLayout::renderedBarcodeReadsBack()
{
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    // The reading needs an outside program, so its absence skips the test and does not fail it.
    if (zbarimg.isEmpty())
        QSKIP("zbarimg is not installed");
    LabelJob job;
    useExampleLine(job.host);
    const QString png = job.host.testFolder().file("label.png");
    const auto surface = kvl::render::QtSurface::forPng(png, 203);
    const QStringList record = exampleModels().value(0);
    QString glass = glassIds(3);
    kvl::label::PrintLabel(job.host, *surface, record, "KM2403050001", 1, glass, "21.5");
    QCOMPARE(job.host.errCode, QString());

    QProcess zbar;
    // With --raw the data comes without the symbol type in front, so it can be compared with the
    // scan directly once the line end is trimmed.
    zbar.start(zbarimg, {"--raw", "-q", png});
    QVERIFY(zbar.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), QString("KM2403050001"));
}

void TestExampleLayout::labelOnStock_data()
{
    QTest::addColumn<QSizeF>("pageMm");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<QString>("cut"); // how the reason begins; "" when the label fits
    QTest::addColumn<QString>("stock");
    const QSizeF label(100, 130), wide(101.6, 76.2), tall(76.2, 101.6);
    // The border is drawn first: its top line is wider than 3 in stock, its bottom line lies
    // below 3 in.
    const QString top = QStringLiteral("line from 1.8,2.6 to 91.2,2.6 mm reaches");
    // The millimetres are the border's twips: 5170 / 1440 x 25.4 is 91.2 and 7150 gives 126.1. On
    // stock 101.6 wide and 76.2 high the top line still fits, so the bottom line is the first to
    // be refused; on stock 76.2 wide the top line already is.
    const QString bottom = QStringLiteral("line from 1.8,126.1 to 91.2,126.1 mm reaches");
    // Two resolutions, two file forms and three stocks give 12 rows; form and resolution are in
    // each name to keep the names distinct.
    for (const double dpi : {203.0, 300.0}) {
        for (const bool pdf : {false, true}) {
            const char* form = pdf ? "pdf" : "png";
            QTest::addRow("100 x 130 mm, %s %g dpi", form, dpi)
                << label << dpi << pdf << QString() << QString();
            QTest::addRow("4 x 3 in, %s %g dpi", form, dpi)
                << wide << dpi << pdf << bottom << QStringLiteral("101.6 x 76.2 mm");
            QTest::addRow("3 x 4 in, %s %g dpi", form, dpi)
                << tall << dpi << pdf << top << QStringLiteral("76.2 x 101.6 mm");
        }
    }
}

// The example label fits its own page, and on smaller stock gives "100" naming what would be
// cut, with nothing written.
void TestExampleLayout::labelOnStock()
{
    QFETCH(QSizeF, pageMm);
    QFETCH(double, dpi);
    QFETCH(bool, pdf);
    QFETCH(QString, cut);
    QFETCH(QString, stock);
    LabelJob job;
    useExampleLine(job.host);
    const QString file = job.host.testFolder().file(pdf ? "label.pdf" : "label.png");
    const auto surface = pdf ? kvl::render::QtSurface::forPdf(file, dpi, pageMm)
                             : kvl::render::QtSurface::forPng(file, dpi, pageMm);
    QString glass = glassIds(3);
    kvl::label::PrintLabel(job.host, *surface, exampleModels().value(0), "KM2403050001", 1, glass,
                           "21.5");
    const QString reason = surface->lastFailure();
    // An empty cut marks the rows where the label fits: no code, no reason, and the file exists.
    if (cut.isEmpty()) {
        QCOMPARE(job.host.errCode, QString());
        QCOMPARE(reason, QString());
        QVERIFY(QFile::exists(file));
        return;
    }
    QCOMPARE(job.host.errCode, QString("100"));
    // Only the start and the end of the reason are compared; how far the line reaches, in between,
    // is left open.
    QVERIFY2(reason.startsWith(cut), qPrintable(reason));
    QVERIFY2(reason.endsWith("outside the " + stock + " label stock"), qPrintable(reason));
    QVERIFY(!QFile::exists(file));
}

// Fonts, metrics and rendering need a GUI application, which this macro sets up.
QTEST_MAIN(TestExampleLayout)
#include "tst_examplelayout.moc"
