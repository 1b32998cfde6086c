/*
 * Draws small labels through a surface that writes PNG or PDF, then reads the written file back
 * and checks where the ink landed. Positions go in as twips, 1440 to the inch, and come out as
 * device pixels, so the expected numbers are twips / 1440 * dpi. PNG pages are examined pixel by
 * pixel; PDF pages go through external command line tools that report page size and fonts or turn
 * the page into an image. The tests write their files into one temporary folder, and a document
 * reaches its file at EndDocument, so reading comes after that call.
 */
#include "render/Fonts.h"
#include "render/QtSurface.h"
#include "tests/render/PngRender.h"

#include <QFontInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using kvl::render::Picture;
using kvl::render::QtSurface;
using kvl::render::SurfaceError;
using kvl::test::darkBounds;
using kvl::test::isDark;

namespace
{

// Returns the rows in ascending order, with gaps left as gaps. Comparing the list with range()
// therefore checks the first row, the last row and that the ink between them is unbroken. x must
// lie inside the image.
QList<int> darkRowsInColumn(const QImage& image, int x)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (isDark(image.pixel(x, y)))
            rows << y;
    }
    return rows;
}

QList<int> darkColumnsInRow(const QImage& image, int y)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        if (isDark(image.pixel(x, y)))
            columns << x;
    }
    return columns;
}

// The expected list for an unbroken run: range(298, 5) is 298, 299, 300, 301, 302. A count of 0
// gives an empty list.
QList<int> range(int first, int count)
{
    QList<int> values;
    for (int i = 0; i < count; ++i)
        values << first + i;
    return values;
}

// Returns what the tool wrote to its standard output. A tool that cannot be started or runs longer
// than 30 seconds gives an empty string, and the exit code is not looked at, so a caller has to
// check the output or the file it expects.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot named with _data
// supplies the rows for the slot of the same name. The render() helper and the folder are declared
// as plain private members so that they are not taken for tests.
class TestQtSurface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void numberText_data();
    void numberText();
    void pictureTwips_data();
    void pictureTwips();
    void badSettingsThrow();

    void lineCoversExactDevicePixels_data();
    void lineCoversExactDevicePixels();
    void textTopLeftAtCurrentPosition_data();
    void textTopLeftAtCurrentPosition();
    void fractionalFontSize();
    void pictureFillsItsRectangle();
    void loadImageFile_data();
    void loadImageFile();
    void loadImageFileFailures();
    void beginDocumentDiscardsUnfinishedDocument();
    void previewsShowTheLabelOnce();
    void pdfPageAndContent();
    void unwritableFileThrows();
    void koreanTextUsesNanumGothic();

private:
    // Writes to the same page.png on each call, so a test that compares two renderings keeps the
    // returned images, not the file.
    QImage render(const std::function<void(QtSurface&)>& draw, double dpi = 300.0);
    QTemporaryDir m_dir;
};

void TestQtSurface::initTestCase()
{
    // A failure in initTestCase ends the run before the other tests, which could not write their
    // files without this folder.
    QVERIFY(m_dir.isValid());
}

QImage TestQtSurface::render(const std::function<void(QtSurface&)>& draw, double dpi)
{
    return kvl::test::renderPng(m_dir.filePath(QStringLiteral("page.png")), draw, dpi);
}

// The text ends in a blank, and a number that is not negative also starts with one, in the place
// of the minus sign: 12 becomes " 12 " and -7 becomes "-7 ". The last two rows are the limits of a
// 16-bit integer.
void TestQtSurface::numberText_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << " 0 ";
    QTest::newRow("positive") << 12 << " 12 ";
    QTest::newRow("negative") << -7 << "-7 ";
    QTest::newRow("largest") << 32767 << " 32767 ";
    QTest::newRow("smallest") << -32768 << "-32768 ";
}

void TestQtSurface::numberText()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(kvl::render::numberText(qint16(number)), text);
}

// The text must be a plain, finite number that is not negative; blanks around it are accepted, a
// unit or a decimal comma is not. 1e39 is a good double but lies above the largest single
// precision value, about 3.4e38. In the rows that are not valid the twips column is not used.
void TestQtSurface::pictureTwips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("twips");
    QTest::newRow("whole") << "1440" << true << 1440.0;
    QTest::newRow("fraction") << "1440.5" << true << 1440.5;
    QTest::newRow("blanks") << " 720 " << true << 720.0;
    QTest::newRow("zero") << "0" << true << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("word") << "wide" << false << 0.0;
    QTest::newRow("unit") << "1440tw" << false << 0.0;
    QTest::newRow("decimal comma") << "1440,5" << false << 0.0;
    QTest::newRow("infinite") << "inf" << false << 0.0;
    QTest::newRow("negative") << "-1" << false << 0.0;
    QTest::newRow("beyond single precision") << "1e39" << false << 0.0;
}

void TestQtSurface::pictureTwips()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, twips);
    if (valid)
        QCOMPARE(double(kvl::render::PrintingSurface::pictureTwips(text)), twips);
    else
        QVERIFY_THROWS_EXCEPTION(SurfaceError, kvl::render::PrintingSurface::pictureTwips(text));
}

// The refused values are tried on one surface without a document being open, so the checks belong
// to the setters and not to drawing.
void TestQtSurface::badSettingsThrow()
{
    auto surface = QtSurface::forPng(m_dir.filePath("bad.png"), 300);
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->setCopies(0));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->setCopies(-1));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->setDrawWidth(0));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->setFontSize(0.0f));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->setFontSize(qQNaN()));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->setFontSize(1e9f));
    // A size of 2160 points has to be accepted: an exception here would fail the test. The upper
    // limit therefore lies somewhere from 2160 up to below 1e9.
    surface->setFontSize(2160.0f);
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->setCurrentX(qInf()));
    // For a resolution of 0 or an empty path the factory itself throws, so no surface comes into
    // being.
    QVERIFY_THROWS_EXCEPTION(SurfaceError, QtSurface::forPng(m_dir.filePath("x.png"), 0));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, QtSurface::forPdf(QString(), 300));
    // After the refused calls the surface still takes a good value and reports it.
    surface->setCopies(3);
    QCOMPARE(surface->copies(), qint16(3));
}

// An even and an odd width are both needed because centring treats them differently: width / 2 is
// 1 for 2 pixels and 2 for 5. At 300 dpi a line at row 300 covers rows 299 to 300 in the first
// case and 298 to 302 in the second.
void TestQtSurface::lineCoversExactDevicePixels_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("width");
    // 300 dpi: 1440 twips = 300 px, 720 = 150, 2880 = 600. 203 dpi: 1440 = 203, 2880 = 406.
    QTest::newRow("300 dpi, 2 px") << 300.0 << 2;
    QTest::newRow("300 dpi, 5 px") << 300.0 << 5;
    QTest::newRow("203 dpi, 2 px") << 203.0 << 2;
    QTest::newRow("203 dpi, 5 px") << 203.0 << 5;
}

void TestQtSurface::lineCoversExactDevicePixels()
{
    QFETCH(double, dpi);
    QFETCH(int, width);
    const QImage image = render(
        [&](QtSurface& s) {
            // The line width is in device pixels while the end points are in twips, so 5 stays 5
            // pixels at either resolution.
            s.setDrawWidth(qint16(width));
            s.DrawLine(1440, 1440, 2880, 1440, 0); // horizontal
            s.DrawLine(4320, 2880, 4320, 5760, 0); // vertical
        },
        dpi);
    // The end points lie on whole inches and both resolutions are whole numbers, so these
    // positions are exact and the comparisons below need no tolerance.
    const int p1440 = int(dpi);
    const int p2880 = 2 * int(dpi);
    const int p4320 = 3 * int(dpi);
    const int half = width / 2;

    // Centred on the line: rows y - w/2 to y - w/2 + w - 1.
    QCOMPARE(darkRowsInColumn(image, (p1440 + p2880) / 2), range(p1440 - half, width));
    // This row is halfway down the vertical line, at 300 dpi row 900 of 600 to 1200, clear of its
    // ends and of the horizontal line. The column used before it is likewise the middle of the
    // horizontal line.
    QCOMPARE(darkColumnsInRow(image, 3 * p1440), range(p4320 - half, width));
    // Square caps reach half the width beyond each end point.
    QCOMPARE(darkColumnsInRow(image, p1440), range(p1440 - half, p2880 - p1440 + width));
    // Both caps together add one full width to the length. At 300 dpi with width 5 the vertical
    // line runs from row 598 to row 1202, which is 605 rows.
    QCOMPARE(darkRowsInColumn(image, p4320), range(p2880 - half, p2880 + width));
}

void TestQtSurface::textTopLeftAtCurrentPosition_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::newRow("sans 20") << "DejaVu Sans" << 20.0 << false;
    QTest::newRow("serif 9") << "DejaVu Serif" << 9.0 << false;
    QTest::newRow("gothic 14 bold") << "NanumGothic" << 14.0 << true;
}

void TestQtSurface::textTopLeftAtCurrentPosition()
{
    QFETCH(QString, font);
    QFETCH(double, points);
    QFETCH(bool, bold);
    const double dpi = 300.0;
    const QImage image = render([&](QtSurface& s) {
        s.setFontName(font);
        s.setFontSize(float(points));
        s.setFontBold(bold);
        s.setCurrentX(1440);
        s.setCurrentY(2160);
        // These capitals have no descenders, so the height of the ink is close to the cap height.
        s.PrintText(QStringLiteral("HEL"));
    });
    const QRect box = darkBounds(image);
    // Without ink the box has no meaningful position, so this is checked before the coordinates
    // are.
    QVERIFY(!box.isEmpty());
    // Capitals start below the top of the line, by less than a third of the font size.
    const double fontPixels = points * dpi / 72.0;
    // 2160 twips are row 450 at 300 dpi. If the position were taken as the baseline, the capitals
    // would stand above that row. For 20 points fontPixels is 83.3, which gives a top between 450
    // and 477 and a height of at least 50.
    QVERIFY2(box.top() >= 450, qPrintable(QString::number(box.top())));
    QVERIFY2(box.top() <= 450 + fontPixels / 3, qPrintable(QString::number(box.top())));
    // The cap height is most of the font size, so the text really sits below the position.
    QVERIFY(box.height() >= fontPixels * 0.6);
    // 1440 twips are column 300. One pixel to the left is allowed, and up to a fifth of the font
    // size to the right for the blank side of the H.
    QVERIFY2(box.left() >= 299 && box.left() <= 300 + fontPixels / 5,
             qPrintable(QString::number(box.left())));
}

// The text is long so that one pixel of rounding hardly changes the ratio of two widths.
void TestQtSurface::fractionalFontSize()
{
    auto textBox = [&](float points) {
        return darkBounds(render([&](QtSurface& s) {
            s.setFontName(QStringLiteral("DejaVu Sans"));
            s.setFontSize(points);
            s.setCurrentX(720);
            s.setCurrentY(720);
            s.PrintText(QStringLiteral("MODULE 123456789"));
        }));
    };
    const QRect ten = textBox(10.0f);
    const QRect tenAndHalf = textBox(10.5f);
    const QRect eleven = textBox(11.0f);
    QVERIFY(ten.width() < tenAndHalf.width());
    QVERIFY(tenAndHalf.width() < eleven.width());
    // About 5 % wider, not the size rounded to a whole point.
    const double ratio = double(tenAndHalf.width()) / ten.width();
    // 10.5 / 10 is 1.05. A size rounded down to 10 would give a ratio near 1.00 and one rounded up
    // to 11 a ratio near 1.10; both fall outside these limits.
    QVERIFY2(ratio > 1.02 && ratio < 1.08, qPrintable(QString::number(ratio)));
}

void TestQtSurface::pictureFillsItsRectangle()
{
    // The source is twice as wide as high while the target is square, so the picture has to be
    // stretched to the given size and not fitted with its proportions kept.
    QImage source(100, 50, QImage::Format_RGB32);
    source.fill(QColor(200, 0, 0));
    const QString file = m_dir.filePath("red.png");
    QVERIFY(source.save(file));

    const QImage image = render([&](QtSurface& s) {
        const Picture picture = s.LoadImageFile(file);
        s.DrawPicture(picture, 720, 1440, QStringLiteral("1440"), QStringLiteral("1440"));
    });
    // One inch square at 300 dpi: x 150..449, y 300..599, dithered to black dots as a label
    // printer prints the red (grey 60 of 255).
    QCOMPARE(darkBounds(image), QRect(QPoint(150, 300), QPoint(449, 599)));
    // With grey 60 of 255, about (255 - 60) / 255 = 0.76 of the dots should be black. A plain
    // threshold would turn the whole square black and give 1.0.
    int dark = 0;
    for (int y = 300; y < 600; ++y) {
        for (int x = 150; x < 450; ++x)
            dark += isDark(image.pixel(x, y));
    }
    const double share = dark / (300.0 * 300.0);
    QVERIFY2(share > 0.72 && share < 0.80, qPrintable(QString::number(share)));
}

void TestQtSurface::loadImageFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("png") << "PNG";
    QTest::newRow("jpeg") << "JPEG";
    QTest::newRow("bmp") << "BMP";
}

void TestQtSurface::loadImageFile()
{
    QFETCH(QString, format);
    QImage source(40, 30, QImage::Format_RGB32);
    source.fill(Qt::blue);
    // The extension does not have to tell the format.
    const QString file = m_dir.filePath("logo-" + format + ".img");
    // The format is passed explicitly because the extension .img says nothing about it. Only size
    // and path are compared afterwards, since JPEG does not keep exact pixel values.
    QVERIFY(source.save(file, qPrintable(format)));
    auto surface = QtSurface::forPng(m_dir.filePath("unused.png"), 300);
    const Picture picture = surface->LoadImageFile(file);
    QCOMPARE(picture.image.size(), QSize(40, 30));
    QCOMPARE(picture.path, file);
}

void TestQtSurface::loadImageFileFailures()
{
    auto surface = QtSurface::forPng(m_dir.filePath("unused.png"), 300);
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->LoadImageFile(m_dir.filePath("missing.png")));
    QFile garbage(m_dir.filePath("garbage.png"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // The file begins with the PNG signature but holds no image data after it, so it looks like a
    // PNG until it is decoded. It is closed before loading so that the bytes are on disk.
    garbage.write("\x89PNG\r\n\x1a\n this is not a picture");
    garbage.close();
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->LoadImageFile(garbage.fileName()));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->LoadImageFile(m_dir.path()));
    // No picture, or a size that is not a number: nothing is drawn.
    QVERIFY_THROWS_EXCEPTION(
        SurfaceError,
        surface->DrawPicture(Picture{}, 0, 0, QStringLiteral("1440"), QStringLiteral("1440")));
    // The picture and the height are good here, so the refusal comes from the width text.
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::black);
    QVERIFY_THROWS_EXCEPTION(SurfaceError,
                             surface->DrawPicture(Picture{small, QString()}, 0, 0,
                                                  QStringLiteral("x"), QStringLiteral("1440")));
}

void TestQtSurface::beginDocumentDiscardsUnfinishedDocument()
{
    const QString path = m_dir.filePath("restart.png");
    auto surface = QtSurface::forPng(path, 300);
    surface->BeginDocument();
    surface->setDrawWidth(5);
    // This line runs from the left edge to 5000 twips at row 300, and the text stands near row
    // 900. Anything left of them would enlarge the bounds checked below.
    surface->DrawLine(0, 1440, 5000, 1440, 0);
    surface->setFontName(QStringLiteral("DejaVu Sans"));
    surface->setCurrentX(1440);
    surface->setCurrentY(4320);
    surface->PrintText(QStringLiteral("FIRST"));
    // The job failed here: no EndDocument. The next job starts over.
    surface->BeginDocument();
    surface->setCopies(2);
    // The draw width is not set again, yet five rows are expected: settings last across
    // BeginDocument, drawn items do not. 5760 twips are row 1200, so the line covers rows 1198 to
    // 1202 and, with its caps, columns 298 to 602.
    surface->DrawLine(1440, 5760, 2880, 5760, 0);
    surface->EndDocument();

    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(darkBounds(image), QRect(QPoint(298, 1198), QPoint(602, 1202)));

    // The document is finished: ending the next one shows only what that one drew.
    surface->BeginDocument();
    surface->EndDocument();
    QVERIFY(darkBounds(QImage(path).convertToFormat(QImage::Format_RGB32)).isEmpty());
}

void TestQtSurface::previewsShowTheLabelOnce()
{
    const QString pdf = m_dir.filePath("copies.pdf");
    auto surface = QtSurface::forPdf(pdf, 300);
    surface->BeginDocument();
    surface->setCopies(3);
    surface->setPrintQuality(-3);
    surface->DrawLine(720, 720, 2880, 720, 0);
    surface->EndDocument();
    QCOMPARE(surface->copies(), qint16(3));
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // The line end in the pattern keeps a count such as 10 from passing as 1.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));

    const QString png = m_dir.filePath("copies.png");
    auto picture = QtSurface::forPng(png, 203);
    picture->BeginDocument();
    picture->setCopies(3);
    picture->EndDocument();
    // Nothing was drawn, yet the page is written at full size: 100 / 25.4 * 203 is 799.2 and 130 /
    // 25.4 * 203 is 1039.0.
    const QImage image(png);
    // 100 x 130 mm at 203 dpi, one page.
    QCOMPARE(image.size(), QSize(799, 1039));
    // PNG stores whole dots per metre, so the resolution comes back as slightly less than 203 and
    // has to be rounded.
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 203);
}

void TestQtSurface::pdfPageAndContent()
{
    const QString pdf = m_dir.filePath("label.pdf");
    auto surface = QtSurface::forPdf(pdf, 300);
    surface->BeginDocument();
    surface->setDrawWidth(4);
    surface->DrawLine(100, 7150, 5170, 7150, 0); // bottom frame line of the label
    surface->setFontName(QStringLiteral("굴림"));
    surface->setFontSize(10.5f);
    surface->setCurrentX(1440);
    surface->setCurrentY(1440);
    surface->PrintText(QStringLiteral("최대 출력 Pmax"));
    surface->EndDocument();

    // pdfinfo gives points: 100 mm are 283.46 and 130 mm are 368.50. The second may be shown as
    // 368 or 369, and the pattern takes both.
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // 100 x 130 mm, in whole points.
    QVERIFY2(
        info.contains(QRegularExpression(QStringLiteral("Page size:\\s+283(\\.\\d+)? x 36[89]"))),
        qPrintable(info));
    const QString fonts = runTool(QStringLiteral("pdffonts"), {pdf});
    QVERIFY2(fonts.contains(QStringLiteral("NanumGothic")), qPrintable(fonts));

    const QString prefix = m_dir.filePath("label-page");
    // With -singlefile the tool adds just .png to the prefix and no page number. Its output is not
    // checked; if it fails, the image below is null.
    runTool(QStringLiteral("pdftoppm"), {"-r", "300", "-png", "-singlefile", pdf, prefix});
    const QImage image = QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
    QVERIFY(!image.isNull());
    // 7150 twips at 300 dpi is row 1489.6: the 4-dot line lies around it.
    const QList<int> rows = darkRowsInColumn(image, 1000);
    QVERIFY(!rows.isEmpty());
    // Four dots around 1489.6 are about 1487.6 to 1491.6; the limits leave a little room for the
    // way the tool rasterises edges.
    QVERIFY2(rows.first() >= 1486 && rows.last() <= 1493,
             qPrintable(QString::number(rows.first())));
    // The text lies below and right of (300, 300).
    const QRect text = darkBounds(image.copy(0, 0, image.width(), 1400));
    QVERIFY(text.top() >= 300 && text.left() >= 299 && text.top() < 340);
}

// BeginDocument has to succeed even though the folder does not exist; the error shows at
// EndDocument, where the file is written.
void TestQtSurface::unwritableFileThrows()
{
    auto pdf = QtSurface::forPdf(m_dir.filePath("no/such/folder/label.pdf"), 300);
    pdf->BeginDocument();
    QVERIFY_THROWS_EXCEPTION(SurfaceError, pdf->EndDocument());
    auto png = QtSurface::forPng(m_dir.filePath("no/such/folder/label.png"), 300);
    png->BeginDocument();
    QVERIFY_THROWS_EXCEPTION(SurfaceError, png->EndDocument());
}

void TestQtSurface::koreanTextUsesNanumGothic()
{
    kvl::render::installFontSubstitutions();
    // The second call must leave the substitutions as they are.
    kvl::render::installFontSubstitutions();
    // QFontInfo tells the family that was really matched, whereas QFont would just repeat the
    // requested name.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("굴림"))).family(), QStringLiteral("NanumGothic"));
    QCOMPARE(QFontInfo(QFont(QStringLiteral("바탕"))).family(), QStringLiteral("NanumMyeongjo"));

    auto textIn = [&](const QString& font) {
        return render([&](QtSurface& s) {
            s.setFontName(font);
            s.setFontSize(12.0f);
            s.setCurrentX(720);
            s.setCurrentY(720);
            s.PrintText(QStringLiteral("정격 출력 Label 250W"));
        });
    };
    const QImage gulim = textIn(QStringLiteral("굴림"));
    // Hangul and Latin letters alike come from NanumGothic, not a mix of fallback faces.
    QCOMPARE(gulim, textIn(QStringLiteral("NanumGothic")));
    // The equality above would also hold if the font name had no effect, so two other fonts must
    // give a different picture.
    QVERIFY(gulim != textIn(QStringLiteral("DejaVu Sans")));
    QVERIFY(gulim != textIn(QStringLiteral("NanumMyeongjo")));
}

QTEST_MAIN(TestQtSurface)
#include "tst_qtsurface.moc"
