// The frame lines of a real label job rendered to PNG: at 144 dpi one pixel is 10 twips, so
// every line of the table lies on a known pixel row or column.

#include "label/PrintJob.h"
#include "render/QtSurface.h"
#include "tests/label/LabelJobFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QtTest>

using namespace kvl;
using namespace kvl::test;

namespace
{

constexpr double kDpi = 144.0;
constexpr int kTwipsPerPixel = 10;

bool dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// Thickness of the dark run that crosses a horizontal line at column x near row y.
int horizontalThickness(const QImage& image, int x, int y)
{
    int n = 0;
    for (int row = y - 6; row <= y + 6; ++row)
        n += dark(image, x, row) ? 1 : 0;
    return n;
}

int verticalThickness(const QImage& image, int x, int y)
{
    int n = 0;
    for (int col = x - 6; col <= x + 6; ++col)
        n += dark(image, col, y) ? 1 : 0;
    return n;
}

} // namespace

class TestFrameRender : public QObject
{
    Q_OBJECT

private slots:
    void linesLieWhereTheTablePutsThem_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("xTwips");
        QTest::addColumn<int>("yTwips");
        QTest::addColumn<int>("width");
        QTest::newRow("outer top") << "Outside_LinePrint" << true << 2000 << 150 << 2;
        QTest::newRow("outer right") << "Outside_LinePrint" << false << 5170 << 1000 << 2;
        QTest::newRow("main bottom") << "Main_LinePrint" << true << 4500 << 4800 << 2;
        QTest::newRow("fixed-text rule 6") << "FixedTxt_LinePrint" << true << 2000 << 4260 << 2;
        QTest::newRow("warning top, thick") << "Warning_LinePrint" << true << 2000 << 4950 << 5;
        QTest::newRow("warning left, thick") << "Warning_LinePrint" << false << 250 << 6000 << 5;
        QTest::newRow("glass rule at 6070") << "GlassIDLine_Print" << true << 1000 << 6070 << 2;
        QTest::newRow("glass divider") << "GlassIDLine_Print" << false << 2600 << 6850 << 2;
    }

    // Only the named group is switched on: its line is drawn at its place and width, and the
    // same place stays white when the group is off.
    void linesLieWhereTheTablePutsThem()
    {
        QFETCH(QString, group);
        QFETCH(bool, horizontal);
        QFETCH(int, xTwips);
        QFETCH(int, yTwips);
        QFETCH(int, width);

        for (const bool on : {true, false}) {
            LabelJob job;
            job.host.layout[QStringLiteral("Fixed_Line")][QStringLiteral("Value")] = "True";
            job.host.layout[group][QStringLiteral("Value")] = on ? "True" : "False";
            const QString png = job.host.testFolder().file(QStringLiteral("frame.png"));
            const auto surface = render::QtSurface::forPng(png, kDpi);
            QString glass;
            label::PrintLabel(job.host, *surface, {}, QString(), job.prnQty, glass, QString());
            QVERIFY(job.host.raised.isEmpty());

            QImage image(png);
            QVERIFY(!image.isNull());
            const int x = xTwips / kTwipsPerPixel;
            const int y = yTwips / kTwipsPerPixel;
            const int thickness =
                horizontal ? horizontalThickness(image, x, y) : verticalThickness(image, x, y);
            QCOMPARE(thickness, on ? width : 0);
            if (on) {
                // Centred on its row or column, within a pixel.
                QVERIFY(horizontal ? dark(image, x, y) || dark(image, x, y - 1)
                                   : dark(image, x, y) || dark(image, x - 1, y));
            }
        }
    }
};

QTEST_MAIN(TestFrameRender)
#include "tst_framerender.moc"
