// The argument checks of the printing-surface interface hold alike for the recording surface
// and the QPainter surface.
#include "render/QtSurface.h"
#include "tests/support/RecordingSurface.h"

#include <QtTest>

#include <functional>
#include <limits>
#include <memory>

using namespace kvl::label;

using SurfaceCall = std::function<void(kvl::render::PrintingSurface&, const kvl::render::Picture&)>;
// Makes the function type known to Qt's meta-type system, so that a data row can hold a callable
// and calls() can fetch it back.
Q_DECLARE_METATYPE(SurfaceCall)

namespace
{

// NaN compares false with any number, so a range check written as "refuse if below or above" would
// let it pass. The rows with this value show that the checks refuse it on their own account.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

// Each row of the table holds a call as a closure together with the verdict expected of it, so one
// test body serves both surfaces and the whole argument table.
class TestSurfaceChecks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void calls_data();
    void calls();

private:
    // Holds dot.png and the label.png of the PNG surface; the folder and its contents go when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    kvl::render::Picture m_picture;
    std::unique_ptr<kvl::render::PrintingSurface> surfaceOfKind(const QString& kind) const;
};

void TestSurfaceChecks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QString path = m_dir.filePath(QStringLiteral("dot.png"));
    // A Picture carries both the pixels and a path, so the image is really saved and the path
    // names an existing file. A failure here ends initTestCase, and QtTest then runs none of the
    // rows.
    QVERIFY(image.save(path));
    m_picture = kvl::render::Picture{image, path};
}

// Gives a fresh surface per call, so no row sees the state left by another. Any kind other than
// "recording" yields the PNG surface, so the kinds listed in calls_data must match this spelling.
std::unique_ptr<kvl::render::PrintingSurface>
TestSurfaceChecks::surfaceOfKind(const QString& kind) const
{
    if (kind == QLatin1String("recording"))
        return std::make_unique<RecordingSurface>();
    return kvl::render::QtSurface::forPng(m_dir.filePath(QStringLiteral("label.png")));
}

void TestSurfaceChecks::calls_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<SurfaceCall>("call");
    QTest::addColumn<bool>("accepted");

    // An accepted row must add exactly one entry to the recording surface's log, because calls()
    // expects two entries including BeginDocument.
    const struct {
        const char* name;
        SurfaceCall call;
        bool accepted;
    } rows[] = {
        {"Copies 1",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) { s.setCopies(1); },
         true},
        {"Copies 0",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) { s.setCopies(0); },
         false},
        {"Copies -1",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) { s.setCopies(-1); },
         false},
        {"DrawWidth 1",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) { s.setDrawWidth(1); },
         true},
        {"DrawWidth 0",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) { s.setDrawWidth(0); },
         false},
        {"FontSize largest",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) {
             // The limit itself is still accepted; the refused side is covered by the 2161 row.
             s.setFontSize(kvl::render::PrintingSurface::MaxFontPoints);
         },
         true},
        {"FontSize 0",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) { s.setFontSize(0.0f); },
         false},
        {"FontSize negative",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) { s.setFontSize(-8.0f); },
         false},
        {"FontSize NaN",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) { s.setFontSize(kNaN); },
         false},
        {"FontSize beyond largest",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) {
             // This literal has to stay above MaxFontPoints; raising the limit to 2161 or more
             // means moving it too.
             s.setFontSize(2161.0f);
         },
         false},
        {"CurrentX infinite",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) { s.setCurrentX(kInf); },
         false},
        {"CurrentY NaN",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) { s.setCurrentY(kNaN); },
         false},
        {"DrawLine",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) {
             s.DrawLine(0, 0, 100, 0, 0);
         },
         true},
        {"DrawLine NaN end",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) {
             s.DrawLine(0, 0, kNaN, 0, 0);
         },
         false},
        {"DrawPicture",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture& p) {
             // Width and height are passed as text: a fraction and surrounding blanks, as in "
             // 720.5 ", are accepted.
             s.DrawPicture(p, 10, 10, QStringLiteral("1440"), QStringLiteral(" 720.5 "));
         },
         true},
        {"DrawPicture size 0",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture& p) {
             // A size of zero is accepted while -1 is refused.
             s.DrawPicture(p, 10, 10, QStringLiteral("0"), QStringLiteral("0"));
         },
         true},
        {"DrawPicture negative width",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture& p) {
             s.DrawPicture(p, 10, 10, QStringLiteral("-1"), QStringLiteral("720"));
         },
         false},
        {"DrawPicture height no number",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture& p) {
             s.DrawPicture(p, 10, 10, QStringLiteral("720"), QStringLiteral("tall"));
         },
         false},
        {"DrawPicture empty size",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture& p) {
             // A null string is no number, so a missing width is refused and not taken as zero.
             s.DrawPicture(p, 10, 10, QString(), QStringLiteral("720"));
         },
         false},
        {"DrawPicture position infinite",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture& p) {
             s.DrawPicture(p, kInf, 10, QStringLiteral("720"), QStringLiteral("720"));
         },
         false},
        {"DrawPicture no picture",
         [](kvl::render::PrintingSurface& s, const kvl::render::Picture&) {
             s.DrawPicture(kvl::render::Picture{}, 10, 10, QStringLiteral("720"),
                           QStringLiteral("720"));
         },
         false},
    };
    // Crosses the table with both kinds, giving rows such as "recording: Copies 0" and "png:
    // Copies 0".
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
    const std::unique_ptr<kvl::render::PrintingSurface> s = surfaceOfKind(surface);
    s->BeginDocument();
    // Null for the PNG surface, which keeps no log to compare. There an accepted call passes by
    // not throwing.
    auto* recorder = dynamic_cast<RecordingSurface*>(s.get());
    if (accepted) {
        call(*s, m_picture);
        // Two entries: BeginDocument and the call under test.
        if (recorder)
            QCOMPARE(recorder->log().size(), 2);
        return;
    }
    // Fails both when nothing is thrown and when the exception is of another type than
    // SurfaceError.
    QVERIFY_THROWS_EXCEPTION(kvl::render::SurfaceError, call(*s, m_picture));
    // A refused call leaves no trace on the surface.
    if (recorder)
        QCOMPARE(recorder->log(), QStringList{"BeginDocument"});
}

// The QPainter surface works with fonts, and Qt's fonts need a GUI application object, which the
// guiless main would not create.
QTEST_MAIN(TestSurfaceChecks)
#include "tst_surfacechecks.moc"
