#include "render/Barcode.h"
#include "render/QtSurface.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using kvl::render::BarcodeBars;
using kvl::render::QtSurface;
using kvl::render::SurfaceError;
using kvl::render::Symbology;

Q_DECLARE_METATYPE(std::optional<Symbology>)
Q_DECLARE_METATYPE(Symbology)

namespace
{

// Room for the longest serial numbers at 2 dots per module, and small enough to decode fast.
constexpr QSizeF StripMm{150.0, 40.0};

struct Decoded {
    int exitCode = -1;
    QString text;
};

// zbarimg restricted to one symbology, so that a decode also proves which one was drawn.
Decoded decode(const QString& file, Symbology symbology)
{
    QProcess process;
    const QString enable =
        symbology == Symbology::Code39 ? QStringLiteral("-Scode39.enable") : "-Scode128.enable";
    process.start(QStringLiteral("zbarimg"), {"--raw", "-q", "-Sdisable", enable, file});
    if (!process.waitForFinished(30000))
        return {};
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return {process.exitCode(), text};
}

QString rasterise(const QString& pdf, int dpi)
{
    const QString prefix = pdf.chopped(4) + QStringLiteral("-raster");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {"-r", QString::number(dpi), "-png", "-singlefile", pdf, prefix});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return prefix + QStringLiteral(".png");
}

QRect darkBounds(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

class TestBarcode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void symbologyForFont_data();
    void symbologyForFont();
    void barcodeData_data();
    void barcodeData();
    void dotsPerModule_data();
    void dotsPerModule();
    void moduleDotsToFit_data();
    void moduleDotsToFit();
    void unencodableDataIsRefused_data();
    void unencodableDataIsRefused();

    void barsDecodeToTheSerial_data();
    void barsDecodeToTheSerial();
    void barsSitAtCurrentPositionInWholeDots_data();
    void barsSitAtCurrentPositionInWholeDots();
    void textFontsDrawText_data();
    void textFontsDrawText();
    void unencodableSerialFailsThePrint();
    void narrowRoomTakesANarrowerModule();
    void symbolWiderThanThePageFailsTheLabel();

private:
    QString renderBarcode(const QString& fontName, const QString& text, double dpi, bool pdf,
                          const QString& name);
    QTemporaryDir m_dir;
};

void TestBarcode::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestBarcode::symbologyForFont_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<std::optional<Symbology>>("symbology");
    const std::optional<Symbology> none;
    QTest::newRow("Code 128") << "Code 128" << std::optional(Symbology::Code128);
    QTest::newRow("Code128") << "Code128" << std::optional(Symbology::Code128);
    QTest::newRow("Code-128") << "Code-128" << std::optional(Symbology::Code128);
    QTest::newRow("CODE_128 upper") << "CODE_128" << std::optional(Symbology::Code128);
    QTest::newRow("blanks around") << "  code 128 " << std::optional(Symbology::Code128);
    QTest::newRow("Code 39") << "Code 39" << std::optional(Symbology::Code39);
    QTest::newRow("Code39") << "Code39" << std::optional(Symbology::Code39);
    QTest::newRow("3 of 9 Barcode") << "3 of 9 Barcode" << std::optional(Symbology::Code39);
    QTest::newRow("Free 3 of 9") << "Free 3 of 9" << std::optional(Symbology::Code39);
    QTest::newRow("text font") << "DejaVu Sans" << none;
    QTest::newRow("Korean font") << "굴림" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("other symbology") << "Code 93" << none;
    QTest::newRow("longer name") << "Code 128 Wide" << none;
}

void TestBarcode::symbologyForFont()
{
    QFETCH(QString, font);
    QFETCH(std::optional<Symbology>, symbology);
    QCOMPARE(kvl::render::symbologyForFont(font), symbology);
}

void TestBarcode::barcodeData_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<QString>("data");
    QTest::newRow("serial") << "B{KV2403050001}B" << true << "KV2403050001";
    QTest::newRow("braces inside") << "B{A}B}B" << true << "A}B";
    QTest::newRow("nothing inside") << "B{}B" << true << "";
    QTest::newRow("plain") << "KV2403050001" << false << "";
    QTest::newRow("open only") << "B{KV240305" << false << "";
    QTest::newRow("lower case marks") << "b{KV}b" << false << "";
    QTest::newRow("overlapping marks") << "B{}" << false << "";
    QTest::newRow("blank before") << " B{KV}B" << false << "";
}

void TestBarcode::barcodeData()
{
    QFETCH(QString, text);
    QFETCH(bool, wrapped);
    QFETCH(QString, data);
    const std::optional<QString> result = kvl::render::barcodeData(text);
    QCOMPARE(result.has_value(), wrapped);
    if (wrapped)
        QCOMPARE(*result, data);
}

void TestBarcode::dotsPerModule_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("dots");
    QTest::newRow("96") << 96.0 << 2;
    QTest::newRow("203") << 203.0 << 2;
    QTest::newRow("300") << 300.0 << 3;
    QTest::newRow("600") << 600.0 << 6;
    QTest::newRow("1200") << 1200.0 << 12;
}

void TestBarcode::dotsPerModule()
{
    QFETCH(double, dpi);
    QFETCH(int, dots);
    QCOMPARE(kvl::render::dotsPerModule(dpi), dots);
}

void TestBarcode::moduleDotsToFit_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("roomAtDots"); // room given as the symbol's width at this module
    QTest::addColumn<int>("extraDots");
    QTest::addColumn<int>("dots"); // 0: does not fit
    QTest::newRow("203, room to spare") << 203.0 << 4 << 0 << 2;
    QTest::newRow("203, exactly") << 203.0 << 2 << 0 << 2;
    QTest::newRow("203, one dot short") << 203.0 << 2 << -1 << 0;
    QTest::newRow("300, exactly") << 300.0 << 3 << 0 << 3;
    QTest::newRow("300, one dot short") << 300.0 << 3 << -1 << 2;
    QTest::newRow("600, one dot short") << 600.0 << 6 << -1 << 5;
    QTest::newRow("600, room for 3") << 600.0 << 3 << 7 << 3;
    QTest::newRow("600, short of 2") << 600.0 << 2 << -1 << 0;
}

void TestBarcode::moduleDotsToFit()
{
    QFETCH(double, dpi);
    QFETCH(int, roomAtDots);
    QFETCH(int, extraDots);
    QFETCH(int, dots);
    const BarcodeBars bars = kvl::render::encodeBarcode(Symbology::Code128, "KV2403050001");
    const int room = kvl::render::symbolWidthDots(bars, roomAtDots) + extraDots;
    const std::optional<int> found = kvl::render::moduleDotsToFit(bars, dpi, room);
    QCOMPARE(found.value_or(0), dots);
}

void TestBarcode::unencodableDataIsRefused_data()
{
    QTest::addColumn<Symbology>("symbology");
    QTest::addColumn<QString>("data");
    QTest::newRow("39 lower case") << Symbology::Code39 << "kv2403050001";
    QTest::newRow("39 mixed case") << Symbology::Code39 << "KV24a";
    QTest::newRow("39 underscore") << Symbology::Code39 << "KV_24";
    QTest::newRow("39 empty") << Symbology::Code39 << "";
    QTest::newRow("128 Hangul") << Symbology::Code128 << "KV모듈";
    QTest::newRow("128 empty") << Symbology::Code128 << "";
    QTest::newRow("128 too long") << Symbology::Code128 << QString(300, QLatin1Char('A'));
}

void TestBarcode::unencodableDataIsRefused()
{
    QFETCH(Symbology, symbology);
    QFETCH(QString, data);
    QVERIFY_THROWS_EXCEPTION(SurfaceError, kvl::render::encodeBarcode(symbology, data));
}

QString TestBarcode::renderBarcode(const QString& fontName, const QString& text, double dpi,
                                   bool pdf, const QString& name)
{
    const QString file = m_dir.filePath(name + (pdf ? ".pdf" : ".png"));
    std::unique_ptr<QtSurface> surface =
        pdf ? QtSurface::forPdf(file, dpi, StripMm) : QtSurface::forPng(file, dpi, StripMm);
    surface->BeginDocument();
    surface->setFontName(fontName);
    surface->setFontSize(24.0f);
    surface->setCurrentX(360);
    surface->setCurrentY(360);
    surface->PrintText(text);
    surface->EndDocument();
    return pdf ? rasterise(file, 300) : file;
}

void TestBarcode::barsDecodeToTheSerial_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<Symbology>("symbology");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<bool>("pdf");

    struct Case {
        const char* font;
        Symbology symbology;
        const char* serial;
    };
    const Case cases[] = {
        {"Code 128", Symbology::Code128, "KV24A001"},
        {"Code128", Symbology::Code128, "KV2403050001"},
        {"code-128", Symbology::Code128, "SM-450W-2024-000123"},
        {"CODE 128", Symbology::Code128, "kvl-Mod-abcdef-0123456789-XYZ"},
        {"Code 128", Symbology::Code128, "123456789012345678901234567890"},
        {"Code 39", Symbology::Code39, "KV24A001"},
        {"Code39", Symbology::Code39, "SM-450W-2024-000123"},
        {"3 of 9 Barcode", Symbology::Code39, "KV 2403.05-0001"},
        {"Free 3 of 9", Symbology::Code39, "ABCDEFGHIJ0123456789-KLMNOPQRS"},
    };
    struct Route {
        const char* name;
        double dpi;
        bool pdf;
    };
    const Route routes[] = {
        {"png 203", 203.0, false},
        {"png 300", 300.0, false},
        {"pdf 203", 203.0, true},
        {"pdf 300", 300.0, true},
    };
    for (const Case& c : cases) {
        for (const Route& r : routes) {
            QTest::addRow("%s %s %s", c.font, c.serial, r.name)
                << c.font << c.symbology << c.serial << r.dpi << r.pdf;
        }
    }
}

void TestBarcode::barsDecodeToTheSerial()
{
    QFETCH(QString, font);
    QFETCH(Symbology, symbology);
    QFETCH(QString, serial);
    QFETCH(double, dpi);
    QFETCH(bool, pdf);
    const QString file =
        renderBarcode(font, "B{" + serial + "}B", dpi, pdf, QStringLiteral("decode"));
    QVERIFY(!file.isEmpty());
    const Decoded decoded = decode(file, symbology);
    QCOMPARE(decoded.text, serial);
    QCOMPARE(decoded.exitCode, 0);
}

void TestBarcode::barsSitAtCurrentPositionInWholeDots_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<float>("points");
    QTest::newRow("203 dpi, 18 pt") << 203.0 << 18.0f;
    QTest::newRow("300 dpi, 18 pt") << 300.0 << 18.0f;
    QTest::newRow("300 dpi, 10.5 pt") << 300.0 << 10.5f;
    QTest::newRow("600 dpi, 30 pt") << 600.0 << 30.0f;
}

void TestBarcode::barsSitAtCurrentPositionInWholeDots()
{
    QFETCH(double, dpi);
    QFETCH(float, points);
    const QString serial = QStringLiteral("KV2403050001");
    const QString file = m_dir.filePath(QStringLiteral("geometry.png"));
    auto surface = QtSurface::forPng(file, dpi, StripMm);
    surface->BeginDocument();
    // Styles of the text before: they do not apply to bars.
    surface->setFontBold(true);
    surface->setFontItalic(true);
    surface->setFontUnderline(true);
    surface->setFontStrikethru(true);
    surface->setFontName(QStringLiteral("Code 128"));
    surface->setFontSize(points);
    surface->setCurrentX(1440);
    surface->setCurrentY(720);
    surface->PrintText("B{" + serial + "}B");
    surface->EndDocument();

    const QImage image = QImage(file).convertToFormat(QImage::Format_RGB32);
    const BarcodeBars bars = kvl::render::encodeBarcode(Symbology::Code128, serial);
    const int dots = kvl::render::dotsPerModule(dpi);
    const int left = qRound(dpi) + kvl::render::QuietZoneModules * dots;
    const int top = qRound(dpi / 2);
    const int height = qRound(points * dpi / 72.0);
    QCOMPARE(darkBounds(image), QRect(left, top, bars.modules * dots, height));

    // Every bar and every space is a whole number of modules wide.
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(top + height / 2));
    int run = 1;
    for (int x = left + 1; x <= left + bars.modules * dots; ++x) {
        if ((qGray(row[x]) < 128) == (qGray(row[x - 1]) < 128)) {
            ++run;
            continue;
        }
        QVERIFY2(run % dots == 0, qPrintable(QStringLiteral("run of %1 at %2").arg(run).arg(x)));
        run = 1;
    }
    QCOMPARE(decode(file, Symbology::Code128).text, serial);
}

void TestBarcode::textFontsDrawText_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("text");
    QTest::newRow("text font, wrapped") << "DejaVu Sans"
                                        << "B{KV2403050001}B";
    QTest::newRow("barcode font, plain text") << "Code 128"
                                              << "KV2403050001";
    QTest::newRow("barcode font, half wrapped") << "Code 39"
                                                << "B{KV2403050001";
}

void TestBarcode::textFontsDrawText()
{
    QFETCH(QString, font);
    QFETCH(QString, text);
    const QString file = renderBarcode(font, text, 300, false, QStringLiteral("text"));
    const QImage image(file);
    // Something is drawn, but no bars of either symbology.
    QVERIFY(!darkBounds(image).isEmpty());
    QCOMPARE(decode(file, Symbology::Code128).exitCode, 4);
    QCOMPARE(decode(file, Symbology::Code39).exitCode, 4);
}

void TestBarcode::unencodableSerialFailsThePrint()
{
    auto surface = QtSurface::forPng(m_dir.filePath("refused.png"), 300, StripMm);
    surface->BeginDocument();
    surface->setFontName(QStringLiteral("Code 39"));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->PrintText(QStringLiteral("B{kv24a001}B")));
    surface->setFontName(QStringLiteral("Code 128"));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->PrintText(QStringLiteral("B{모듈}B")));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->PrintText(QStringLiteral("B{}B")));
}

// A symbol that does not fit at the nominal module between its position and the page's right
// edge is drawn with the widest module that fits, and still reads.
void TestBarcode::narrowRoomTakesANarrowerModule()
{
    const QString serial = QStringLiteral("KM450M2612000123");
    const BarcodeBars bars = kvl::render::encodeBarcode(Symbology::Code128, serial);
    const double dpi = 300.0;
    // Room for 2-dot modules but not for the nominal 3.
    const int room = kvl::render::symbolWidthDots(bars, 3) - 1;
    const QSizeF page((room + 300) * 25.4 / dpi, 20.0);
    const QString file = m_dir.filePath(QStringLiteral("narrow.png"));
    auto surface = QtSurface::forPng(file, dpi, page);
    surface->BeginDocument();
    surface->setFontName(QStringLiteral("Code 128"));
    surface->setFontSize(18.0f);
    surface->setCurrentX(1440);
    surface->setCurrentY(144);
    surface->PrintText("B{" + serial + "}B");
    surface->EndDocument();
    const QRect box = darkBounds(QImage(file));
    QCOMPARE(box.left(), 300 + kvl::render::QuietZoneModules * 2);
    QCOMPARE(box.width(), bars.modules * 2);
    QCOMPARE(decode(file, Symbology::Code128).text, serial);
}

void TestBarcode::symbolWiderThanThePageFailsTheLabel()
{
    const QString file = m_dir.filePath(QStringLiteral("clipped.png"));
    // 40 mm of page from a position 20 mm in: 20 mm is less than 30 characters need at 2 dots.
    auto surface = QtSurface::forPng(file, 203.0, QSizeF(40.0, 20.0));
    surface->BeginDocument();
    surface->setFontName(QStringLiteral("Code 128"));
    surface->setFontSize(18.0f);
    surface->setCurrentX(1134);
    surface->setCurrentY(144);
    surface->PrintText(QStringLiteral("B{KV2403050001KV2403050001ABCD}B"));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->EndDocument());
    QVERIFY(!QFileInfo::exists(file));
}

QTEST_MAIN(TestBarcode)
#include "tst_barcode.moc"
