// The argument checks of the printing-surface interface hold alike for the recording surface
// and the QPainter surface.
#include "render/QtSurface.h"
#include "tests/support/RecordingSurface.h"

#include <QtTest>

#include <functional>
#include <limits>
#include <memory>

using namespace kvl::label;

using SurfaceCall = std::function<void(PrintingSurface&, const Picture&)>;
Q_DECLARE_METATYPE(SurfaceCall)

namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

class TestSurfaceChecks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void calls_data();
    void calls();

private:
    QTemporaryDir m_dir;
    Picture m_picture;
    std::unique_ptr<PrintingSurface> surfaceOfKind(const QString& kind) const;
};

void TestSurfaceChecks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QString path = m_dir.filePath(QStringLiteral("dot.png"));
    QVERIFY(image.save(path));
    m_picture = Picture{image, path};
}

std::unique_ptr<PrintingSurface> TestSurfaceChecks::surfaceOfKind(const QString& kind) const
{
    if (kind == QLatin1String("recording"))
        return std::make_unique<RecordingSurface>();
    return QtSurface::forPng(m_dir.filePath(QStringLiteral("label.png")));
}

void TestSurfaceChecks::calls_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<SurfaceCall>("call");
    QTest::addColumn<bool>("accepted");

    const struct {
        const char* name;
        SurfaceCall call;
        bool accepted;
    } rows[] = {
        {"Copies 1", [](PrintingSurface& s, const Picture&) { s.setCopies(1); }, true},
        {"Copies 0", [](PrintingSurface& s, const Picture&) { s.setCopies(0); }, false},
        {"Copies -1", [](PrintingSurface& s, const Picture&) { s.setCopies(-1); }, false},
        {"DrawWidth 1", [](PrintingSurface& s, const Picture&) { s.setDrawWidth(1); }, true},
        {"DrawWidth 0", [](PrintingSurface& s, const Picture&) { s.setDrawWidth(0); }, false},
        {"FontSize largest",
         [](PrintingSurface& s, const Picture&) { s.setFontSize(PrintingSurface::MaxFontPoints); },
         true},
        {"FontSize 0", [](PrintingSurface& s, const Picture&) { s.setFontSize(0.0f); }, false},
        {"FontSize negative", [](PrintingSurface& s, const Picture&) { s.setFontSize(-8.0f); },
         false},
        {"FontSize NaN", [](PrintingSurface& s, const Picture&) { s.setFontSize(kNaN); }, false},
        {"FontSize beyond largest",
         [](PrintingSurface& s, const Picture&) { s.setFontSize(2161.0f); }, false},
        {"CurrentX infinite", [](PrintingSurface& s, const Picture&) { s.setCurrentX(kInf); },
         false},
        {"CurrentY NaN", [](PrintingSurface& s, const Picture&) { s.setCurrentY(kNaN); }, false},
        {"DrawLine", [](PrintingSurface& s, const Picture&) { s.DrawLine(0, 0, 100, 0, 0); }, true},
        {"DrawLine NaN end",
         [](PrintingSurface& s, const Picture&) { s.DrawLine(0, 0, kNaN, 0, 0); }, false},
        {"DrawPicture",
         [](PrintingSurface& s, const Picture& p) {
             s.DrawPicture(p, 10, 10, QStringLiteral("1440"), QStringLiteral(" 720.5 "));
         },
         true},
        {"DrawPicture size 0",
         [](PrintingSurface& s, const Picture& p) {
             s.DrawPicture(p, 10, 10, QStringLiteral("0"), QStringLiteral("0"));
         },
         true},
        {"DrawPicture negative width",
         [](PrintingSurface& s, const Picture& p) {
             s.DrawPicture(p, 10, 10, QStringLiteral("-1"), QStringLiteral("720"));
         },
         false},
        {"DrawPicture height no number",
         [](PrintingSurface& s, const Picture& p) {
             s.DrawPicture(p, 10, 10, QStringLiteral("720"), QStringLiteral("tall"));
         },
         false},
        {"DrawPicture empty size",
         [](PrintingSurface& s, const Picture& p) {
             s.DrawPicture(p, 10, 10, QString(), QStringLiteral("720"));
         },
         false},
        {"DrawPicture position infinite",
         [](PrintingSurface& s, const Picture& p) {
             s.DrawPicture(p, kInf, 10, QStringLiteral("720"), QStringLiteral("720"));
         },
         false},
        {"DrawPicture no picture",
         [](PrintingSurface& s, const Picture&) {
             s.DrawPicture(Picture{}, 10, 10, QStringLiteral("720"), QStringLiteral("720"));
         },
         false},
    };
    for (const char* kind : {"recording", "png"}) {
        for (const auto& row : rows)
            QTest::addRow("%s: %s", kind, row.name)
                << QString::fromLatin1(kind) << row.call << row.accepted;
    }
}

void TestSurfaceChecks::calls()
{
    QFETCH(QString, surface);
    QFETCH(SurfaceCall, call);
    QFETCH(bool, accepted);
    const std::unique_ptr<PrintingSurface> s = surfaceOfKind(surface);
    s->BeginDocument();
    auto* recorder = dynamic_cast<RecordingSurface*>(s.get());
    if (accepted) {
        call(*s, m_picture);
        if (recorder)
            QCOMPARE(recorder->log().size(), 2);
        return;
    }
    QVERIFY_THROWS_EXCEPTION(SurfaceError, call(*s, m_picture));
    // A refused call leaves no trace on the surface.
    if (recorder)
        QCOMPARE(recorder->log(), QStringList{"BeginDocument"});
}

QTEST_MAIN(TestSurfaceChecks)
#include "tst_surfacechecks.moc"
