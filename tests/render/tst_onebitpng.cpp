// PNG previews as a label printer prints them: one bit per pixel at the preview's resolution,
// pictures dithered, what lies under a picture's transparent parts still shown.

#include "render/QtSurface.h"
#include "tests/render/PngRender.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using kvl::render::Picture;
using kvl::render::QtSurface;
using kvl::test::isDark;

namespace
{

// Share of black pixels in rect.
double darkShare(const QImage& image, const QRect& rect)
{
    // Both loops include the right and bottom edges, matching QRect's own width and height. The
    // rectangle must not be empty, or the division becomes 0/0, and it must lie inside the image.
    int dark = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            dark += isDark(image.pixel(x, y));
    }
    return double(dark) / (double(rect.width()) * rect.height());
}

} // namespace

// Coordinates and picture sizes passed to the surface are in 1/1440 inch, while the checks count
// dots: 720 is half an inch, so dot 150 at 300 dpi.
class TestOneBitPng : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageIsOneBit_data();
    void pageIsOneBit();
    void picturesAreDithered_data();
    void picturesAreDithered();
    void transparencyShowsWhatLiesBelow();
    void pictureFarBeyondThePage();

private:
    QString savePicture(const QImage& image, const QString& name) const;
    QImage render(const std::function<void(QtSurface&)>& draw, double dpi = 300.0);
    QTemporaryDir m_dir;
    // Path of the page written by the latest render(), so a test can examine the file itself as
    // well as the returned image.
    QString m_last;
};

void TestOneBitPng::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestOneBitPng::savePicture(const QImage& image, const QString& name) const
{
    const QString file = m_dir.filePath(name);
    // A failed save is reported as an empty path, not as a test failure here.
    if (!image.save(file, "PNG"))
        return QString();
    return file;
}

QImage TestOneBitPng::render(const std::function<void(QtSurface&)>& draw, double dpi)
{
    // Each call reuses the same name, so a test must finish with one page before it renders the
    // next.
    m_last = m_dir.filePath(QStringLiteral("page.png"));
    return kvl::test::renderPng(m_last, draw, dpi);
}

void TestOneBitPng::pageIsOneBit_data()
{
    QTest::addColumn<double>("dpi");
    QTest::newRow("203 dpi") << 203.0;
    QTest::newRow("300 dpi") << 300.0;
}

void TestOneBitPng::pageIsOneBit()
{
    QFETCH(double, dpi);
    QImage logo(60, 60, QImage::Format_ARGB32);
    logo.fill(QColor(30, 120, 200, 255));
    const QString file = savePicture(logo, "blue.png");
    const QImage page = render(
        [&](QtSurface& s) {
            s.setDrawWidth(3);
            s.DrawLine(720, 720, 4320, 720, 0);
            s.setFontName(QStringLiteral("NanumGothic"));
            s.setFontSize(12);
            s.setCurrentX(720);
            s.setCurrentY(1440);
            s.PrintText(QStringLiteral("최대출력 Pmax 450 W"));
            s.DrawPicture(s.LoadImageFile(file), 720, 2880, QStringLiteral("1440"),
                          QStringLiteral("1440"));
        },
        dpi);
    // The file itself: a PNG of bit depth 1, at the preview's resolution.
    QFile png(m_last);
    QVERIFY(png.open(QIODevice::ReadOnly));
    // After the 8-byte signature come the chunk length, the chunk type at offset 12, then width
    // and height from 16, which puts the bit depth at 24. The type check comes first, so a short
    // read fails there before header[24] is indexed.
    const QByteArray header = png.read(26);
    QCOMPARE(header.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(header[24]), 1);
    QImageReader reader(m_last);
    QCOMPARE(reader.imageFormat(), QImage::Format_Mono);
    const QImage bits = reader.read();
    // PNG stores whole dots per metre, so 300 dpi becomes 11811 and reads back as 299.9994; hence
    // the rounding.
    QCOMPARE(qRound(bits.dotsPerMeterX() * 0.0254), qRound(dpi));
    // The page is 100 x 130 mm, which gives 1181 x 1535 dots at 300 dpi and 799 x 1039 at 203.
    QCOMPARE(bits.size(), QSize(qRound(100 / 25.4 * dpi), qRound(130 / 25.4 * dpi)));
    // Line, text and picture all made it onto the page.
    QVERIFY(isDark(page.pixel(qRound(dpi), qRound(dpi / 2))));
    // Thin strokes leave most of the box white, so a low share is enough to show that text was
    // printed.
    QVERIFY(darkShare(page, QRect(qRound(dpi / 2), qRound(dpi), qRound(2 * dpi), qRound(dpi / 4))) >
            0.05);
    // The blue has a grey value of 101, so about 0.6 of its dots should be black; 0.3 only proves
    // that the picture is there.
    QVERIFY(darkShare(page, QRect(qRound(dpi / 2), qRound(2 * dpi), qRound(dpi), qRound(dpi))) >
            0.3);
}

void TestOneBitPng::picturesAreDithered_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::newRow("black") << QColor(Qt::black);
    QTest::newRow("dark grey") << QColor(64, 64, 64);
    QTest::newRow("middle grey") << QColor(128, 128, 128);
    QTest::newRow("light grey") << QColor(192, 192, 192);
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("blue") << QColor(30, 120, 200);
}

void TestOneBitPng::picturesAreDithered()
{
    QFETCH(QColor, colour);
    QImage source(50, 40, QImage::Format_RGB32);
    source.fill(colour);
    const QString file = savePicture(source, "flat.png");
    const QImage page = render([&](QtSurface& s) {
        // The 50 x 40 source is stretched to 300 x 150 dots, so its proportions are not kept.
        s.DrawPicture(s.LoadImageFile(file), 720, 1440, QStringLiteral("1440"),
                      QStringLiteral("720"));
    });
    // 1 x 0.5 inch at 300 dpi: x 150..449, y 300..449. The share of black dots is the
    // darkness of the picture; nothing outside it.
    const QRect inside(QPoint(150, 300), QPoint(449, 449));
    // Blue, with grey value 101, gives 1 - 101/255, about 0.60; black gives 1 and white 0.
    const double expected = 1.0 - qGray(colour.rgb()) / 255.0;
    const double share = darkShare(page, inside);
    // Dithering only approximates the tone: 0.03 of these 45000 dots allows a deviation of just
    // under 1350.
    QVERIFY2(qAbs(share - expected) < 0.03,
             qPrintable(QStringLiteral("%1 black, expected %2").arg(share).arg(expected)));
    // The four rectangles above, below, left and right together cover the whole page outside the
    // picture, and a single stray dot fails the comparison with zero.
    QCOMPARE(darkShare(page, QRect(0, 0, page.width(), 300)), 0.0);
    QCOMPARE(darkShare(page, QRect(0, 450, page.width(), page.height() - 450)), 0.0);
    QCOMPARE(darkShare(page, QRect(0, 300, 150, 150)), 0.0);
    QCOMPARE(darkShare(page, QRect(450, 300, page.width() - 450, 150)), 0.0);
}

void TestOneBitPng::transparencyShowsWhatLiesBelow()
{
    // Left half opaque white, right half transparent, over a black bar.
    QImage source(40, 20, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            source.setPixel(x, y, qRgba(255, 255, 255, 255));
    }
    const QString file = savePicture(source, "half.png");
    const QImage page = render([&](QtSurface& s) {
        s.setDrawWidth(20);
        // The bar has to be drawn before the picture, since the test is about what the picture
        // covers.
        s.DrawLine(360, 1440, 5400, 1440, 0);
        s.DrawPicture(s.LoadImageFile(file), 1440, 720, QStringLiteral("2880"),
                      QStringLiteral("1440"));
    });
    // The picture covers x 300..899 and y 150..449; the bar is rows 290..309.
    QCOMPARE(darkShare(page, QRect(320, 292, 260, 16)), 0.0); // under white: hidden
    // The halves meet at x 600. Sampling x 620..879 and rows 292..307 keeps clear of that seam and
    // of the bar's edges.
    QCOMPARE(darkShare(page, QRect(620, 292, 260, 16)), 1.0); // under transparency: shown
    QCOMPARE(darkShare(page, QRect(100, 292, 150, 16)), 1.0); // beside the picture
}

void TestOneBitPng::pictureFarBeyondThePage()
{
    QImage source(8, 8, QImage::Format_RGB32);
    source.fill(Qt::black);
    const QString file = savePicture(source, "black.png");
    // About 11 km of picture: refused by its size on the page, before any of it is made.
    const QString png = m_dir.filePath(QStringLiteral("far.png"));
    QFile::remove(png);
    // The surface is created here instead of through render() because lastFailure() is read from
    // it after the exception.
    auto surface = QtSurface::forPng(png, 300);
    surface->BeginDocument();
    // The negative origin makes the picture start above and left of the page and still cover it,
    // so it cannot be skipped as lying outside.
    surface->DrawPicture(surface->LoadImageFile(file), -1e6f, -1e6f, QStringLiteral("6e8"),
                         QStringLiteral("6e8"));
    // The refusal is expected from EndDocument(); an exception from DrawPicture() would fail the
    // test.
    QVERIFY_THROWS_EXCEPTION(kvl::render::SurfaceError, surface->EndDocument());
    QVERIFY2(surface->lastFailure().startsWith(QStringLiteral("picture black.png reaches")),
             qPrintable(surface->lastFailure()));
    // A refused page must leave no file behind, which is why any earlier one was removed at the
    // start.
    QVERIFY(!QFile::exists(png));
}

QTEST_MAIN(TestOneBitPng)
#include "tst_onebitpng.moc"
