// Everything on the stock, or no label: items just inside and just outside each edge of small
// label stock, on PDF and PNG files at the resolutions of label printers; texts whose glyphs no
// font has, also in a process that has no fonts at all.
#include "render/Barcode.h"
#include "render/QtSurface.h"
#include "tests/render/PngRender.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>

using kvl::render::QtSurface;
using kvl::render::SurfaceError;

namespace
{

// Test columns for itemAtEdge: Kind selects what is drawn, Edge selects the side it is pushed
// against and with it the axis that moves.
enum class Kind { Text, Line, Picture, Barcode };
enum class Edge { Left, Top, Right, Bottom };

constexpr double TwipsPerInch = 1440.0;
// The child process of processWithoutFonts runs this same program, so the text it prints and the
// text its parent expects in the reason are one constant.
const QString kText = QStringLiteral("Pmax 450 W");
const QString kBarcodeData = QStringLiteral("KVL123");
constexpr float kBarcodePoints = 18.0f;
// The side of the printed picture in dots. It is turned into twips for each resolution, so the
// size in millimetres varies while the dots do not.
constexpr int kPictureDots = 40;

// The inverse of what the surface does with positions: 203 dots at 203 dpi are 1440 twips. Tests
// think in dots and convert at the call, because the tolerance at the edge is counted in dots.
double twips(double dots, double dpi)
{
    return dots * TwipsPerInch / dpi;
}

std::unique_ptr<QtSurface> surfaceFor(bool pdf, const QString& path, double dpi, QSizeF pageMm)
{
    return pdf ? QtSurface::forPdf(path, dpi, pageMm) : QtSurface::forPng(path, dpi, pageMm);
}

// Where the ink of kText lies relative to its position, in dots, as a PNG at dpi shows it.
QRectF textInkOffset(const QString& folder, double dpi)
{
    // Text, font and size are fixed, so the resolution alone decides the result, and one
    // measurement for each resolution serves the many rows of itemAtEdge. The folder matters just
    // for the first call at a resolution.
    static QMap<double, QRectF> measured;
    if (!measured.contains(dpi)) {
        const QImage page = kvl::test::renderPng(
            folder + QStringLiteral("/measure.png"),
            [&](QtSurface& s) {
                s.setFontName(QStringLiteral("DejaVu Sans"));
                s.setFontSize(12);
                s.setCurrentX(1440);
                s.setCurrentY(1440);
                s.PrintText(kText);
            },
            dpi);
        const QRect ink = kvl::test::darkBounds(page);
        // The text was placed at 1440 twips, which is one inch or dpi dots, so subtracting dpi
        // leaves the offset from the position. Going from QRect to QRectF also changes right() and
        // bottom(): they now give the edge just after the last dark pixel, which is what the
        // placing sums need.
        measured[dpi] = QRectF(ink.left() - dpi, ink.top() - dpi, ink.width(), ink.height());
    }
    return measured[dpi];
}

// One decimal, as in the failure reasons: 812 dots at 203 dpi give 101.6.
QString mm(double dots, double dpi)
{
    return QString::number(dots / dpi * 25.4, 'f', 1);
}

} // namespace

// The tests share one pattern: begin a document, place items in dots converted to twips, and call
// EndDocument. Drawing calls are expected to return normally even for an item off the stock;
// EndDocument then throws, and lastFailure() holds the reason. A good document leaves
// lastFailure() empty.
class TestStockFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void itemAtEdge_data();
    void itemAtEdge();
    void reasonGivesExtentAndStock();
    void numberEndsAtItsLastDigit();
    void eachLineOfATextIsHeld();
    void barcodeModuleStillShrinksToFit();
    void glyphs_data();
    void glyphs();
    void processWithoutFonts_data();
    void processWithoutFonts();

private:
    QTemporaryDir m_dir;
};

void TestStockFit::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Builds the full product of 4 kinds, 4 edges, 2 resolutions, 2 formats, 2 stocks and inside or
// outside, 256 rows. The nested loops give each row its own name, so a failing combination can be
// run alone.
void TestStockFit::itemAtEdge_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<QSizeF>("pageMm");
    QTest::addColumn<bool>("inside");
    const std::pair<Kind, const char*> kinds[] = {{Kind::Text, "text"},
                                                  {Kind::Line, "line"},
                                                  {Kind::Picture, "picture"},
                                                  {Kind::Barcode, "barcode"}};
    const std::pair<Edge, const char*> edges[] = {
        {Edge::Left, "left"}, {Edge::Top, "top"}, {Edge::Right, "right"}, {Edge::Bottom, "bottom"}};
    // Both stocks measure whole inches, so their size in dots is whole too: 4x3 in is 812 x 609 at
    // 203 dpi, 2x1 in is 600 x 300 at 300 dpi.
    const std::pair<QSizeF, const char*> pages[] = {{QSizeF(101.6, 76.2), "4x3 in"},
                                                    {QSizeF(50.8, 25.4), "2x1 in"}};
    for (const auto& [kind, kindName] : kinds) {
        for (const auto& [edge, edgeName] : edges) {
            for (const double dpi : {203.0, 300.0}) {
                for (const bool pdf : {false, true}) {
                    for (const auto& [page, pageName] : pages) {
                        for (const bool inside : {true, false}) {
                            QTest::addRow("%s %s %s, %s %g dpi, %s", kindName,
                                          inside ? "inside" : "outside", edgeName,
                                          pdf ? "pdf" : "png", dpi, pageName)
                                << kind << edge << dpi << pdf << page << inside;
                        }
                    }
                }
            }
        }
    }
}

// Each item is placed so that its far side lies 1 dot inside the edge, or 2.5 dots past it:
// more than the one dot that the stock allows.
void TestStockFit::itemAtEdge()
{
    QFETCH(Kind, kind);
    QFETCH(Edge, edge);
    QFETCH(double, dpi);
    QFETCH(bool, pdf);
    QFETCH(QSizeF, pageMm);
    QFETCH(bool, inside);
    // The division by 25.4 can end a hair beside the whole number, so the result is rounded to the
    // page's real dots.
    const double width = std::lround(pageMm.width() / 25.4 * dpi);
    const double height = std::lround(pageMm.height() / 25.4 * dpi);
    // How far the item's far side lies past the edge, in dots.
    const double past = inside ? -1.0 : 2.5;
    // Left and right edges move the item horizontally. The other coordinate stays well inside, so
    // that one edge alone decides the outcome.
    const bool across = edge == Edge::Left || edge == Edge::Right;

    const QString path = m_dir.filePath(pdf ? "edge.pdf" : "edge.png");
    {
        // Puts known bytes in the file so that a refused document can be seen to leave them alone
        // and an accepted one to replace them. The block ends before the surface is made, which
        // closes the file first.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the label before");
    }
    auto surface = surfaceFor(pdf, path, dpi, pageMm);
    surface->BeginDocument();
    // The words with which the failure reason must begin; each case fills them in for its kind.
    QString item;
    switch (kind) {
    case Kind::Text: {
        item = QStringLiteral("text \"%1\"").arg(kText);
        // The ink is held against the stock, not the text's position, so the position is worked
        // back from the measured offset. Outside the right edge of a 1200-dot page, for instance,
        // x is 1200 + 2.5 - ink.right(), which puts the end of the ink at 1202.5.
        const QRectF ink = textInkOffset(m_dir.path(), dpi);
        // Dots of the text's position.
        double x = width / 4, y = height / 4;
        if (edge == Edge::Left)
            x = -past - ink.left();
        if (edge == Edge::Right)
            x = width + past - ink.right();
        if (edge == Edge::Top)
            y = -past - ink.top();
        if (edge == Edge::Bottom)
            y = height + past - ink.bottom();
        surface->setFontName(QStringLiteral("DejaVu Sans"));
        surface->setFontSize(12);
        surface->setCurrentX(float(twips(x, dpi)));
        surface->setCurrentY(float(twips(y, dpi)));
        surface->PrintText(kText);
        break;
    }
    case Kind::Line: {
        item = QStringLiteral("line from");
        // A 3-dot line square-capped: it reaches 1.5 dots beyond each end.
        constexpr double half = 1.5;
        // Starts as a line of no length and then moves one end to the edge under test, so the
        // other end stays inside. Example for the left edge: outside, the end is at -2.5 + 1.5 =
        // -1, and the cap brings the ink to -2.5; inside, the end is at 2.5 and the ink begins at
        // 1.
        QLineF dots = across ? QLineF(width / 2, height / 2, width / 2, height / 2)
                             : QLineF(width / 3, height / 2, width / 3, height / 2);
        if (edge == Edge::Left)
            dots.setP1(QPointF(-past + half, height / 2));
        if (edge == Edge::Right)
            dots.setP2(QPointF(width + past - half, height / 2));
        if (edge == Edge::Top)
            dots.setP1(QPointF(width / 3, -past + half));
        if (edge == Edge::Bottom)
            dots.setP2(QPointF(width / 3, height + past - half));
        // The width must remain twice the constant half, or the ends computed above no longer put
        // the caps where the case wants them.
        surface->setDrawWidth(3);
        surface->DrawLine(float(twips(dots.x1(), dpi)), float(twips(dots.y1(), dpi)),
                          float(twips(dots.x2(), dpi)), float(twips(dots.y2(), dpi)), 0);
        break;
    }
    case Kind::Picture: {
        item = QStringLiteral("picture mark.png");
        // An 8-dot source is enough, because DrawPicture stretches it to the size given. The
        // reason names the file without its folder.
        QImage mark(8, 8, QImage::Format_RGB32);
        mark.fill(Qt::black);
        const QString file = m_dir.filePath("mark.png");
        QVERIFY(mark.save(file));
        double x = width / 4, y = height / 4;
        if (edge == Edge::Left)
            x = -past;
        if (edge == Edge::Right)
            x = width + past - kPictureDots;
        if (edge == Edge::Top)
            y = -past;
        if (edge == Edge::Bottom)
            y = height + past - kPictureDots;
        // The size is passed as text. QString::number keeps six significant digits, so 40 dots at
        // 203 dpi become "283.744", off by far less than a dot.
        const QString size = QString::number(twips(kPictureDots, dpi));
        surface->DrawPicture(surface->LoadImageFile(file), float(twips(x, dpi)),
                             float(twips(y, dpi)), size, size);
        break;
    }
    case Kind::Barcode: {
        item = QStringLiteral("barcode \"%1\"").arg(kBarcodeData);
        const auto bars = kvl::render::encodeBarcode(kvl::render::Symbology::Code128, kBarcodeData);
        // The narrowest module the surface takes: the symbol is just inside when it fits at
        // 2 dots, just outside when not even that fits.
        const double symbol = kvl::render::symbolWidthDots(bars, 2);
        // The bars are as high as the font size: 18 points are 75 dots at 300 dpi, and 50.75,
        // rounded to 51, at 203 dpi.
        const double bars_height = std::lround(kBarcodePoints * dpi / 72.0);
        if (symbol > width)
            QSKIP("the symbol is wider than the stock");
        // For the top and bottom edges the symbol starts at the left edge, which leaves it the
        // whole width of the stock.
        double x = 0, y = height / 4;
        if (edge == Edge::Left)
            x = -past;
        if (edge == Edge::Right)
            x = width + past - symbol;
        if (edge == Edge::Top)
            y = -past;
        if (edge == Edge::Bottom)
            y = height + past - bars_height;
        // At the bottom edge y + bars_height is height - 1 when inside, so this can skip just the
        // top edge, on stock lower than the bars.
        if (!across && y + bars_height > height + 1 && inside)
            QSKIP("the symbol is higher than the stock");
        surface->setFontName(QStringLiteral("Code 128"));
        surface->setFontSize(kBarcodePoints);
        surface->setCurrentX(float(twips(x, dpi)));
        surface->setCurrentY(float(twips(y, dpi)));
        // In the Code 128 font a text of this form is drawn as a symbol. The reason quotes the
        // data between the braces, not the whole text.
        surface->PrintText(QStringLiteral("B{%1}B").arg(kBarcodeData));
        break;
    }
    }

    if (inside) {
        surface->EndDocument();
        QCOMPARE(surface->lastFailure(), QString());
        if (!pdf) {
            // The right size and some ink are enough here; the exact place of items is covered by
            // other tests.
            const QImage page = QImage(path).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(page.size(), QSize(int(width), int(height)));
            QVERIFY(!kvl::test::darkBounds(page).isEmpty());
        } else {
            // The PDF header shows that a new document has replaced the bytes written at the
            // start.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.read(5) == "%PDF-");
        }
        return;
    }
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->EndDocument());
    const QString reason = surface->lastFailure();
    // Start and end of the reason are compared, and the extents between them, which differ from
    // row to row, are left out. reasonGivesExtentAndStock checks a whole sentence.
    QVERIFY2(reason.startsWith(item), qPrintable(reason));
    QVERIFY2(reason.endsWith(QStringLiteral("outside the %1 x %2 mm label stock")
                                 .arg(mm(width, dpi), mm(height, dpi))),
             qPrintable(reason));
    // The file that was there is left as it was.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("the label before"));
}

void TestStockFit::reasonGivesExtentAndStock()
{
    QImage logo(10, 10, QImage::Format_RGB32);
    logo.fill(Qt::black);
    const QString file = m_dir.filePath("logo.png");
    QVERIFY(logo.save(file));
    auto surface = QtSurface::forPng(m_dir.filePath("reason.png"), 203, QSizeF(101.6, 76.2));
    surface->BeginDocument();
    surface->setDrawWidth(2);
    // This line lies on the stock. It must not appear in the reason, which is about the picture
    // drawn after it.
    surface->DrawLine(1440, 1440, 2880, 1440, 0);
    // Half an inch left of the stock, 1 in square, 0.5 in down.
    surface->DrawPicture(surface->LoadImageFile(file), -720, 720, QStringLiteral("1440"),
                         QStringLiteral("1440"));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->EndDocument());
    // -720 twips are -12.7 mm and the picture is 25.4 mm wide, so it ends at 12.7. Downwards it
    // begins at 12.7 and ends at 38.1.
    QCOMPARE(surface->lastFailure(),
             QStringLiteral("picture logo.png reaches -12.7..12.7 mm across and 12.7..38.1 mm "
                            "down, outside the 101.6 x 76.2 mm label stock"));

    // A line names its ends in millimetres.
    surface->BeginDocument();
    surface->setDrawWidth(8);
    // Starts exactly on the bottom edge, 4320 twips or 76.2 mm, and runs one inch beyond it. Half
    // of the 8-dot width is 4 dots, about 0.5 mm at 203 dpi, and widens the extent on all four
    // sides: 25.4 becomes 24.9..25.9, and 76.2..101.6 becomes 75.7..102.1.
    surface->DrawLine(1440, 4320, 1440, 5760, 0);
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->EndDocument());
    QCOMPARE(surface->lastFailure(),
             QStringLiteral("line from 25.4,76.2 to 25.4,101.6 mm reaches 24.9..25.9 mm across "
                            "and 75.7..102.1 mm down, outside the 101.6 x 76.2 mm label stock"));
}

// A number prints as a blank, its digits and a blank: the trailing blank has no ink and lets
// the digits end at the stock's edge.
void TestStockFit::numberEndsAtItsLastDigit()
{
    const double dpi = 203;
    const QSizeF page(50.8, 25.4);
    // Runs at once and keeps the number, not the function. It prints 20 without setting a
    // position, so the result is the distance from the left edge of the page to the end of the
    // digits.
    const auto inkRight = [&]() {
        const QImage image = kvl::test::renderPng(
            m_dir.filePath("number.png"),
            [&](QtSurface& s) {
                s.setFontName(QStringLiteral("DejaVu Sans"));
                s.setFontSize(24);
                s.PrintNumber(20);
            },
            dpi);
        // QRect::right() is the last dark column itself; adding 1 gives the edge after it, which
        // can be subtracted from the page width.
        return kvl::test::darkBounds(image).right() + 1;
    }();
    // The digits end 1 dot inside the right edge; the blank after them goes past it.
    const double x = std::lround(page.width() / 25.4 * dpi) - 1 - inkRight;
    auto surface = QtSurface::forPng(m_dir.filePath("number-edge.png"), dpi, page);
    surface->BeginDocument();
    surface->setFontName(QStringLiteral("DejaVu Sans"));
    surface->setFontSize(24);
    surface->setCurrentX(float(twips(x, dpi)));
    surface->PrintNumber(20);
    surface->EndDocument();
    QCOMPARE(surface->lastFailure(), QString());

    surface->BeginDocument();
    // Three dots further on, the digits end 2 dots past the edge, more than the one dot allowed.
    // Font and size are not set again and have to carry over from the document before.
    surface->setCurrentX(float(twips(x + 3, dpi)));
    surface->PrintNumber(20);
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->EndDocument());
    // The reason quotes the text as printed, with both blanks, although the blanks do not count
    // towards the extent.
    QVERIFY2(surface->lastFailure().startsWith(QStringLiteral("text \" 20 \" reaches")),
             qPrintable(surface->lastFailure()));
}

void TestStockFit::eachLineOfATextIsHeld()
{
    // 2 x 1 in at 300 dpi, 24 points: two lines fit, the third runs off the bottom.
    auto surface = QtSurface::forPdf(m_dir.filePath("lines.pdf"), 300, QSizeF(50.8, 25.4));
    surface->BeginDocument();
    surface->setFontName(QStringLiteral("DejaVu Sans"));
    surface->setFontSize(24);
    // 144 twips are 30 dots, and 24 points are 100 of the 300 dots of the stock's height.
    surface->setCurrentX(144);
    surface->setCurrentY(144);
    // A carriage return with its line feed ends one line, not two.
    surface->PrintText(QStringLiteral("KM-450\r\nMono\r\nIEC"));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->EndDocument());
    // The lines are held against the stock one by one: the reason names the third line alone and
    // not the whole text.
    QVERIFY2(surface->lastFailure().startsWith(QStringLiteral("text \"IEC\" reaches")),
             qPrintable(surface->lastFailure()));
    // No file of this name existed before, and the refused document must not leave one behind.
    QVERIFY(!QFile::exists(m_dir.filePath("lines.pdf")));
}

// The module still narrows to fit the page's width; the symbol at the narrower module is held
// against the stock like any item.
void TestStockFit::barcodeModuleStillShrinksToFit()
{
    const auto bars = kvl::render::encodeBarcode(kvl::render::Symbology::Code128, kBarcodeData);
    const int width = 600; // 2 in at 300 dpi
    // Places the symbol so that with 2-dot modules it ends 1 dot before the right edge.
    const int left = width - kvl::render::symbolWidthDots(bars, 2) - 1;
    // Makes sure that the case is a real one: with 3-dot modules the symbol would not fit, so the
    // surface has to narrow them. If the data were changed and this no longer held, the test would
    // prove nothing.
    QVERIFY(kvl::render::symbolWidthDots(bars, 3) > width - left);
    const QString png = m_dir.filePath("narrow.png");
    auto surface = QtSurface::forPng(png, 300, QSizeF(50.8, 25.4));
    surface->BeginDocument();
    surface->setFontName(QStringLiteral("Code 128"));
    surface->setFontSize(12);
    surface->setCurrentX(float(twips(left, 300)));
    surface->setCurrentY(144);
    surface->PrintText(QStringLiteral("B{%1}B").arg(kBarcodeData));
    surface->EndDocument();
    // The quiet zone on the left is 10 modules of 2 dots, so the first bar is expected 20 dots
    // after the position.
    const QRect bounds = kvl::test::darkBounds(QImage(png).convertToFormat(QImage::Format_RGB32));
    // Bars of 2-dot modules, the quiet zones white.
    QCOMPARE(bounds.left(), left + 20);
    // bars.modules leaves out the quiet zones. A symbol begins and ends with a bar, so the dark
    // bounds span exactly these modules; at 3 dots they would be half as wide again.
    QCOMPARE(bounds.width(), bars.modules * 2);
}

void TestStockFit::glyphs_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("missing"); // "" when every character is drawn
    QTest::newRow("Latin") << "DejaVu Sans" << kText << "";
    // A character counts as missing when no font can supply it, not when the chosen font lacks it.
    // Here the Hangul may come from another font.
    QTest::newRow("Korean in a Latin font falls back") << "Arial"
                                                       << "최대 출력 Pmax"
                                                       << "";
    QTest::newRow("Korean font by its Windows name") << "굴림"
                                                     << "모듈 무게 24.5 kg"
                                                     << "";
    // Tabs, line ends, the no-break space and the zero width space leave no ink, so they must not
    // be reported as missing.
    QTest::newRow("blanks, tabs and line ends") << "Arial"
                                                << " \t\r\n \u00a0\u200b"
                                                << "";
    // U+0378 is not assigned in Unicode, so no font is expected to draw it. The reason gives the
    // character in quotes and its code.
    QTest::newRow("unassigned code point") << "Arial"
                                           << "Pmax \u0378 W"
                                           << "\"\u0378\" (U+0378)";
    // This code point lies above U+FFFF and takes two UTF-16 units in a QString. It has to be
    // reported as one character with its full code, not as two halves.
    QTest::newRow("private use, no font has it") << "굴림"
                                                 << "\U000F0000 450"
                                                 << "\"\U000F0000\" (U+F0000)";
}

void TestStockFit::glyphs()
{
    QFETCH(QString, font);
    QFETCH(QString, text);
    QFETCH(QString, missing);
    const QString pdf = m_dir.filePath("glyphs.pdf");
    // The rows share this file name, so a PDF from an earlier row is removed before its presence
    // or absence can mean anything.
    QFile::remove(pdf);
    // Twice: the second answer comes from what the first found out.
    for (int round = 0; round < 2; ++round) {
        // The surface is new in each round, so whatever is remembered about glyphs has to outlive
        // a single surface and still give the same answer and the same reason.
        auto surface = QtSurface::forPdf(pdf, 300);
        surface->BeginDocument();
        surface->setFontName(font);
        surface->setFontSize(10);
        surface->setCurrentX(720);
        surface->setCurrentY(720);
        surface->PrintText(text);
        if (missing.isEmpty()) {
            surface->EndDocument();
            QVERIFY(QFile::exists(pdf));
            continue;
        }
        QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->EndDocument());
        const QString reason = surface->lastFailure();
        QVERIFY2(reason.contains(missing), qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("text \"%1\"").arg(text)), qPrintable(reason));
        // The reason gives the font name as it was set, even when another font takes its place, so
        // that it can be found in the label.
        QVERIFY2(reason.contains(QStringLiteral("font \"%1\"").arg(font)), qPrintable(reason));
        QVERIFY(!QFile::exists(pdf));
    }
}

void TestStockFit::processWithoutFonts_data()
{
    QTest::addColumn<QStringList>("environment");
    const QString config = m_dir.filePath("fonts.conf");
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The configuration names a cache folder and no font folder, so fontconfig finds no fonts. The
    // cache goes into the temporary folder to keep the user's own cache out of it.
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%1</cachedir>"
                              "</fontconfig>\n")
                   .arg(m_dir.filePath("fontcache"))
                   .toUtf8());
    // The child process reads this file, so it must be complete on disk before the rows run.
    file.close();
    QTest::newRow("platform without fonts") << QStringList{"QT_QPA_PLATFORM=minimal"};
    QTest::newRow("fontconfig without font folders")
        << QStringList{"QT_QPA_PLATFORM=offscreen", "FONTCONFIG_FILE=" + config};
}

// The same label in a process that has no usable font: no PDF, and the reason names the
// first character that would have been an empty box.
void TestStockFit::processWithoutFonts()
{
    QFETCH(QStringList, environment);
    const QString pdf = m_dir.filePath("nofonts.pdf");
    QFile::remove(pdf);
    // A separate process is needed because Qt picks its platform plugin from the environment when
    // the application object is created, and this process already has one.
    QProcess child;
    // Starts from the inherited environment and overrides single settings, so the child still
    // finds its libraries.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : environment)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    child.setProcessEnvironment(env);
    // Starts this same test program; main() recognises the option and calls printPdf() instead of
    // the tests.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-pdf"), pdf});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // printPdf() returns 1 for a SurfaceError and 0 when the PDF was written. The output checked
    // next shows that the failure was the expected one.
    QCOMPARE(child.exitCode(), 1);
    QVERIFY2(
        out.startsWith(QStringLiteral("text \"%1\" has the character \"P\" (U+0050)").arg(kText)),
        qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("font \"Arial\"")), qPrintable(out));
    QVERIFY(!QFile::exists(pdf));
}

// As a child of processWithoutFonts: a label of one text to a PDF; prints the reason of a
// failure and exits 1 then.
static int printPdf(int argc, char** argv)
{
    // Fonts need a running QGuiApplication, so it is created before the surface.
    QGuiApplication app(argc, argv);
    try {
        // argv[2] exists because main() calls this function with exactly three arguments.
        auto surface = QtSurface::forPdf(QString::fromLocal8Bit(argv[2]), 300);
        surface->BeginDocument();
        surface->setFontName(QStringLiteral("Arial"));
        surface->setFontSize(10);
        surface->setCurrentX(720);
        surface->setCurrentY(720);
        surface->PrintText(kText);
        surface->EndDocument();
    } catch (const SurfaceError& error) {
        // The reason goes to standard output because that is the stream the parent process reads.
        std::fputs(error.what(), stdout);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // Has to come before the application object below: a process may have just one, and printPdf()
    // creates its own. With other arguments the program runs as a normal test, and qExec reads
    // them as its options.
    if (argc == 3 && qstrcmp(argv[1], "--print-pdf") == 0)
        return printPdf(argc, argv);
    QGuiApplication app(argc, argv);
    TestStockFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stockfit.moc"
