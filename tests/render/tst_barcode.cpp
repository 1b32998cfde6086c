/*
 * Follows a barcode from the font name and the text of a layout to the dots on the page. One group
 * of tests calls the functions of kvl::render directly, for font names, data marks, module widths
 * and encoding. The other draws on a QtSurface and measures the pixels with darkBounds() or lets
 * zbarimg read them through decode(); PDF output passes through rasterise() first, because zbarimg
 * is given images here. Positions are set in 1/1440 inch and font sizes in points, while the
 * expected results are counted in dots at the surface's resolution.
 */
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

// QTest::addColumn() and QFETCH need types known to Qt's meta-type system, so both declarations
// stand before the first table that uses them.
Q_DECLARE_METATYPE(std::optional<Symbology>)
Q_DECLARE_METATYPE(Symbology)

namespace
{

// Room for the longest serial numbers at 2 dots per module, and small enough to decode fast.
constexpr QSizeF StripMm{150.0, 40.0};

// exitCode stays -1 when zbarimg did not finish, which keeps that case apart from its own codes,
// such as 4 for no symbol found.
struct Decoded {
    int exitCode = -1;
    QString text;
};

// zbarimg restricted to one symbology, so that a decode also proves which one was drawn.
Decoded decode(const QString& file, Symbology symbology)
{
    QProcess process;
    // Indexed with the value of the enum, so the order has to be that of Symbology. A new
    // symbology needs an entry here, or the index runs past the end.
    const char* enables[] = {"-Scode128.enable", "-Scode39.enable", "-Sean13.enable",
                             "-Sqrcode.enable"};
    const QString enable = QLatin1String(enables[int(symbology)]);
    // The order of the options counts: everything is switched off first and then one symbology on.
    // The other way round nothing would be left to decode.
    process.start(QStringLiteral("zbarimg"), {"--raw", "-q", "-Sdisable", enable, file});
    if (!process.waitForFinished(30000))
        return {};
    // zbarimg ends each result with a line break. Just one is taken off, so a line break or blank
    // that was wrongly encoded, or a second symbol, still shows up in the comparison.
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return {process.exitCode(), text};
}

QString rasterise(const QString& pdf, int dpi)
{
    // Cuts off ".pdf", so the name has to end that way: decode.pdf becomes decode-raster.png.
    const QString prefix = pdf.chopped(4) + QStringLiteral("-raster");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {"-r", QString::number(dpi), "-png", "-singlefile", pdf, prefix});
    // A failure is told by an empty name, which the caller has to check before it decodes.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return prefix + QStringLiteral(".png");
}

// The smallest rectangle around the pixels whose grey is below 128; lighter ones count as paper.
// It asks for each pixel through pixel(), so the image may have the format it was loaded with.
// Without a dark pixel the result is an empty rectangle, which is also what an image that could
// not be loaded gives.
QRect darkBounds(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Uniting with the null rectangle gives the other one, so the first dark pixel needs
            // no case of its own.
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

    void fontTable_data();
    void fontTable();
    void symbologyNamed_data();
    void symbologyNamed();
    void everySymbologyNameIsItsOwnFont();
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
    void qrIsSquareWithinItsHeight();
    void textFontsDrawText_data();
    void textFontsDrawText();
    void unencodableSerialFailsThePrint();
    void controlCharactersAreRefusedWithTheReason();
    void barcodeFontOfNoSymbologyFailsThePrint();
    void narrowRoomTakesANarrowerModule();
    void symbolWiderThanThePageFailsTheLabel();

private:
    QString renderBarcode(const QString& fontName, const QString& text, double dpi, bool pdf,
                          const QString& name);
    // One folder for the drawings of all tests, removed with its content when the test object
    // goes.
    QTemporaryDir m_dir;
};

void TestBarcode::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestBarcode::fontTable_data()
{
    // What a layout's font name stands for: a symbology, a barcode font of none known here
    // ("refused": the label fails rather than print letters), or a text font ("text").
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("stands");
    struct Row {
        const char* font;
        const char* stands;
    };
    // The rows show what counts in a name. Case, blanks, hyphens and underscores do not:
    // "CODE_128" equals "Code128". A further digit does: "Arial 1280" is a text font. Letters
    // inside a longer word do not count either, so the "ean" in "Ocean Sans" and the "upc" in
    // "Cupcake" make no barcode.
    const Row rows[] = {
        // The names of the first release keep their symbology.
        {"Code 128", "Code128"},
        {"Code128", "Code128"},
        {"Code-128", "Code128"},
        {"CODE_128", "Code128"},
        {"  code 128 ", "Code128"},
        {"Code 39", "Code39"},
        {"Code39", "Code39"},
        {"3 of 9 Barcode", "Code39"},
        {"Free 3 of 9", "Code39"},
        {"Code 3 of 9", "Code39"},
        // Code 128 families.
        {"Code 128 Wide", "Code128"},
        {"Libre Barcode 128", "Code128"},
        {"Libre Barcode 128 Text", "Code128"},
        {"IDAutomationC128", "Code128"},
        {"IDAutomation Code 128", "Code128"},
        {"Code128bWin", "Code128"},
        {"BC C128 HHR", "Code128"},
        {"barcode font 128", "Code128"},
        // Code 39 families.
        {"Free 3 of 9 Extended", "Code39"},
        {"FREE3OF9", "Code39"},
        {"Libre Barcode 39", "Code39"},
        {"Libre Barcode 39 Extended Text", "Code39"},
        {"IDAutomationHC39M", "Code39"},
        {"IDAutomation Code 39", "Code39"},
        {"C39HrP24DhTt", "Code39"},
        // EAN-13 and QR.
        {"EAN-13", "EAN13"},
        {"ean13", "EAN13"},
        {"Libre Barcode EAN13 Text", "EAN13"},
        {"IDAutomationUPCEAN", "EAN13"},
        {"Code EAN 13", "EAN13"},
        {"QR Code", "QR"},
        {"QRCode", "QR"},
        {"qr", "QR"},
        // Barcode fonts of other symbologies, or that name none.
        {"XYZ Barcode", "refused"},
        {"My Bar Code", "refused"},
        {"BARCODE", "refused"},
        {"Code 93", "refused"},
        {"Libre Barcode 93", "refused"},
        {"EAN-8", "refused"},
        {"EAN 8", "refused"},
        {"UPC-A", "refused"},
        {"Interleaved 2 of 5", "refused"},
        {"IDAutomationHI25L", "refused"},
        {"Codabar", "refused"},
        {"PDF417", "refused"},
        {"Data Matrix", "refused"},
        {"Code 11", "refused"},
        // Text fonts, also those whose name holds a symbology's letters inside a word.
        {"DejaVu Sans", "text"},
        {"Arial", "text"},
        {"굴림", "text"},
        {"NanumGothic", "text"},
        {"Ocean Sans", "text"},
        {"Cupcake", "text"},
        {"Squarish", "text"},
        {"Arial 1280", "text"},
        {"", "text"},
    };
    // The font serves as the name of the row; the empty font gets "empty" so that its row can be
    // found in the results.
    for (const Row& row : rows)
        QTest::newRow(row.font[0] ? row.font : "empty")
            << QString::fromUtf8(row.font) << row.stands;
}

void TestBarcode::fontTable()
{
    QFETCH(QString, font);
    QFETCH(QString, stands);
    const std::optional<Symbology> symbology = kvl::render::symbologyForFont(font);
    // Both kinds have no symbology. Only isBarcodeFontName() tells a font that must fail from one
    // that draws letters.
    if (stands == u"text" || stands == u"refused") {
        QCOMPARE(symbology, std::nullopt);
        QCOMPARE(kvl::render::isBarcodeFontName(font), stands == u"refused");
        return;
    }
    // Stands before the value is used: reading an empty optional is undefined.
    QVERIFY(symbology);
    QCOMPARE(kvl::render::symbologyName(*symbology), stands);
    // The two functions have to agree: a font with a symbology is also a barcode font.
    QVERIFY(kvl::render::isBarcodeFontName(font));
}

void TestBarcode::symbologyNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<Symbology>>("symbology");
    // The value in a row must have exactly the type of its column, which std::nullopt by itself
    // does not.
    const std::optional<Symbology> none;
    QTest::newRow("Code128") << "Code128" << std::optional(Symbology::Code128);
    QTest::newRow("code 128") << "code 128" << std::optional(Symbology::Code128);
    QTest::newRow("CODE-39") << "CODE-39" << std::optional(Symbology::Code39);
    QTest::newRow("EAN13") << "EAN13" << std::optional(Symbology::EAN13);
    QTest::newRow("ean_13") << "ean_13" << std::optional(Symbology::EAN13);
    QTest::newRow("QR") << "QR" << std::optional(Symbology::QR);
    QTest::newRow("QR Code") << "QR Code" << std::optional(Symbology::QR);
    // The key takes names of symbologies, not of fonts.
    QTest::newRow("font name") << "Libre Barcode 128" << none;
    QTest::newRow("128 alone") << "128" << none;
    QTest::newRow("DataMatrix") << "DataMatrix" << none;
    QTest::newRow("Code93") << "Code93" << none;
    // One digit off gives nothing; the nearest name is not guessed.
    QTest::newRow("misspelt") << "Code129" << none;
    QTest::newRow("empty") << "" << none;
}

void TestBarcode::symbologyNamed()
{
    QFETCH(QString, name);
    QFETCH(std::optional<Symbology>, symbology);
    QCOMPARE(kvl::render::symbologyNamed(name), symbology);
}

// A layout's SYMBOLOGY key reaches the surface as the font of the symbology's name.
void TestBarcode::everySymbologyNameIsItsOwnFont()
{
    // Each name has to lead back to its symbology both as a font and as a key, and be in the list
    // of names. The symbologies are written out here, so a new one has to be added by hand.
    for (const Symbology s :
         {Symbology::Code128, Symbology::Code39, Symbology::EAN13, Symbology::QR}) {
        const QString name = kvl::render::symbologyName(s);
        QCOMPARE(kvl::render::symbologyForFont(name), std::optional(s));
        QCOMPARE(kvl::render::symbologyNamed(name), std::optional(s));
        QVERIFY(kvl::render::symbologyNames().contains(name));
    }
}

void TestBarcode::barcodeData_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<QString>("data");
    QTest::newRow("serial") << "B{KV2403050001}B" << true << "KV2403050001";
    // Only the marks at the two ends count: "B{A}B}B" gives "A}B", not "A".
    QTest::newRow("braces inside") << "B{A}B}B" << true << "A}B";
    // Marks with nothing between them still count as wrapped. The empty data thus goes on to the
    // encoder, which refuses it, and is not drawn as text.
    QTest::newRow("nothing inside") << "B{}B" << true << "";
    QTest::newRow("plain") << "KV2403050001" << false << "";
    QTest::newRow("open only") << "B{KV240305" << false << "";
    QTest::newRow("lower case marks") << "b{KV}b" << false << "";
    // Each mark has two characters, so three characters cannot hold both.
    QTest::newRow("overlapping marks") << "B{}" << false << "";
    // The text is not trimmed: a blank before the opening mark makes it plain text.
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
    // A module is about a hundredth of an inch, but at least 2 dots wide: 300 dpi gives 3 and 203
    // dpi gives 2, while 96 dpi would give 1 and is raised to 2.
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
    // Room for 4 dots per module does not widen the symbol: the nominal 2 dots at 203 dpi are the
    // upper limit.
    QTest::newRow("203, room to spare") << 203.0 << 4 << 0 << 2;
    QTest::newRow("203, exactly") << 203.0 << 2 << 0 << 2;
    // At 203 dpi the nominal module is also the narrowest one allowed, so a single missing dot
    // leaves no width that fits.
    QTest::newRow("203, one dot short") << 203.0 << 2 << -1 << 0;
    QTest::newRow("300, exactly") << 300.0 << 3 << 0 << 3;
    // The module shrinks by whole dots: one dot too little for 3 gives 2, even though nearly a
    // full dot per module is then unused.
    QTest::newRow("300, one dot short") << 300.0 << 3 << -1 << 2;
    QTest::newRow("600, one dot short") << 600.0 << 6 << -1 << 5;
    // A module one dot wider needs at least one more dot for each module of the symbol, so 7 spare
    // dots are not enough for 4.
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
    // The room is derived from the width of the symbol itself, so the rows keep their meaning
    // should the number of modules in the symbol change.
    const int room = kvl::render::symbolWidthDots(bars, roomAtDots) + extraDots;
    const std::optional<int> found = kvl::render::moduleDotsToFit(bars, dpi, room);
    // 0 stands for "does not fit"; it cannot be mistaken for a width, as a module has at least 2
    // dots.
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
    QTest::newRow("128 CR LF at the end") << Symbology::Code128 << "KM450M2612000123\r\n";
    QTest::newRow("128 LF inside") << Symbology::Code128 << "KM450M\n2612000123";
    QTest::newRow("128 tab") << Symbology::Code128 << "KM450M\t2612";
    QTest::newRow("128 DEL") << Symbology::Code128 << "KM450M\x7f";
    // The escape ends before K, which is no hexadecimal digit. A serial that began with a letter
    // from A to F would be read as part of the escape.
    QTest::newRow("128 ESC") << Symbology::Code128 << "\x1bKM450M";
    QTest::newRow("39 CR") << Symbology::Code39 << "KM450M\r";
    QTest::newRow("QR CR LF") << Symbology::QR << "KM450M2612000123\r\n";
    QTest::newRow("QR Hangul") << Symbology::QR << "모듈";
    QTest::newRow("EAN letters") << Symbology::EAN13 << "KM4502612000";
    QTest::newRow("EAN 11 digits") << Symbology::EAN13 << "59012341234";
    QTest::newRow("EAN 14 digits") << Symbology::EAN13 << "59012341234570";
    // The first twelve digits weighted 1 and 3 in turn add up to 17 + 3 x 22 = 83, so the check
    // digit is 7, as in the number that is decoded further down. The 0 given here has to be
    // refused, not corrected.
    QTest::newRow("EAN wrong check digit") << Symbology::EAN13 << "5901234123450";
}

void TestBarcode::unencodableDataIsRefused()
{
    QFETCH(Symbology, symbology);
    QFETCH(QString, data);
    QVERIFY_THROWS_EXCEPTION(SurfaceError, kvl::render::encodeBarcode(symbology, data));
}

// Draws one text and returns the image to look at, which for a PDF is its raster and is empty when
// pdftoppm failed. The rows of a test pass the same name, so a result has to be used before the
// next call.
QString TestBarcode::renderBarcode(const QString& fontName, const QString& text, double dpi,
                                   bool pdf, const QString& name)
{
    const QString file = m_dir.filePath(name + (pdf ? ".pdf" : ".png"));
    std::unique_ptr<QtSurface> surface =
        pdf ? QtSurface::forPdf(file, dpi, StripMm) : QtSurface::forPng(file, dpi, StripMm);
    surface->BeginDocument();
    surface->setFontName(fontName);
    surface->setFontSize(24.0f);
    // 360 is a quarter of an inch, 75 dots at 300 dpi, which keeps the symbol away from the edge
    // of the strip.
    surface->setCurrentX(360);
    surface->setCurrentY(360);
    surface->PrintText(text);
    surface->EndDocument();
    // The raster has 300 dpi whatever the PDF was made for. Modules of 2 dots at 203 dpi become 2
    // x 300 / 203, about 2.96 pixels wide, so this route also shows that bars off the pixel grid
    // still read.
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
    // The spellings of the fonts vary along with the data. The serials bring in lower case, long
    // runs of digits and, for Code 39, the blank, dot and hyphen.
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
        {"Libre Barcode 128", Symbology::Code128, "KM450M2612000123"},
        {"IDAutomationHC39M", Symbology::Code39, "KM450M2612000123"},
        {"EAN-13", Symbology::EAN13, "5901234123457"},
        {"EAN13", Symbology::EAN13, "4006381333931"},
        {"QR Code", Symbology::QR, "KM450M2612000123"},
        {"QR", Symbology::QR, "kvl-Mod-abcdef-0123456789-XYZ 2024/03/05"},
    };
    struct Route {
        const char* name;
        double dpi;
        bool pdf;
    };
    // Every case runs on each route, so the 15 cases give 60 rows.
    const Route routes[] = {
        {"png 203", 203.0, false},
        {"png 300", 300.0, false},
        {"pdf 203", 203.0, true},
        {"pdf 300", 300.0, true},
    };
    for (const Case& c : cases) {
        for (const Route& r : routes) {
            // The serial is part of the row's name because a font such as "Code 128" occurs more
            // than once.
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
    // Catches a failed raster before zbarimg is started without a file.
    QVERIFY(!file.isEmpty());
    const Decoded decoded = decode(file, symbology);
    // The text is compared first, as a wrong reading says more than an exit code.
    QCOMPARE(decoded.text, serial);
    QCOMPARE(decoded.exitCode, 0);
}

void TestBarcode::barsSitAtCurrentPositionInWholeDots_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<float>("points");
    QTest::newRow("203 dpi, 18 pt") << 203.0 << 18.0f;
    QTest::newRow("300 dpi, 18 pt") << 300.0 << 18.0f;
    // 10.5 pt at 300 dpi are 43.75 dots, so this row depends on the height being rounded to 44.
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
    // One inch to the right and half an inch down, which makes the expected position dpi and dpi /
    // 2.
    surface->setCurrentX(1440);
    surface->setCurrentY(720);
    surface->PrintText("B{" + serial + "}B");
    surface->EndDocument();

    // The scan line is read as QRgb values below, which needs a format of 32 bits per pixel.
    const QImage image = QImage(file).convertToFormat(QImage::Format_RGB32);
    const BarcodeBars bars = kvl::render::encodeBarcode(Symbology::Code128, serial);
    const int dots = kvl::render::dotsPerModule(dpi);
    // The current position is where the quiet zone begins; the first bar follows after
    // QuietZoneModules modules.
    const int left = qRound(dpi) + kvl::render::QuietZoneModules * dots;
    const int top = qRound(dpi / 2);
    // Here the font size gives the height of the bars: 18 pt at 203 dpi are 50.75 dots, rounded to
    // 51.
    const int height = qRound(points * dpi / 72.0);
    QCOMPARE(darkBounds(image), QRect(left, top, bars.modules * dots, height));

    // Every bar and every space is a whole number of modules wide.
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(top + height / 2));
    // Starts with the pixel at left, which the comparison above has shown to be the edge of the
    // first bar. The loop runs one pixel past the symbol, so that the change to paper there closes
    // the last bar and its width is checked too.
    int run = 1;
    for (int x = left + 1; x <= left + bars.modules * dots; ++x) {
        if ((qGray(row[x]) < 128) == (qGray(row[x - 1]) < 128)) {
            ++run;
            continue;
        }
        // With 3 dots per module, for example, runs of 3, 6, 9 or 12 pass, while a run of 4 shows
        // a bar that was scaled or smoothed.
        QVERIFY2(run % dots == 0, qPrintable(QStringLiteral("run of %1 at %2").arg(run).arg(x)));
        run = 1;
    }
    QCOMPARE(decode(file, Symbology::Code128).text, serial);
}

// A QR symbol takes the widest whole-dot module whose rows and quiet zone fit the height it is
// given, and is square.
void TestBarcode::qrIsSquareWithinItsHeight()
{
    const QString serial = QStringLiteral("KM450M2612000123");
    const BarcodeBars bars = kvl::render::encodeBarcode(Symbology::QR, serial);
    // In a matrix symbol rows and modules count the two sides, so equal numbers make it square as
    // long as both use the same dots.
    QCOMPARE(bars.rows, bars.modules);
    const double dpi = 300.0;
    const QString file = m_dir.filePath(QStringLiteral("qr.png"));
    auto surface = QtSurface::forPng(file, dpi, StripMm);
    surface->BeginDocument();
    surface->setFontName(QStringLiteral("QR Code"));
    surface->setFontSize(24.0f); // 100 dots
    surface->setCurrentX(1440);
    surface->setCurrentY(720);
    surface->PrintText("B{" + serial + "}B");
    surface->EndDocument();

    // The quiet zone lies on both sides, and the division drops the part of a dot that is left.
    // With 21 rows and a quiet zone of 4 modules, for example, 100 / 29 gives 3.
    const int dots = 100 / (bars.rows + 2 * kvl::render::MatrixQuietZoneModules);
    // Checks the test's own figures: with fewer than 2 dots the symbol would not fit, and the
    // comparison below would expect something that cannot be drawn.
    QVERIFY(dots >= 2);
    const int quiet = kvl::render::MatrixQuietZoneModules * dots;
    // 300 and 150 are the current position in dots, 1440 and 720 at 300 dpi; the first dark module
    // lies one quiet zone further in both directions.
    QCOMPARE(darkBounds(QImage(file)),
             QRect(300 + quiet, 150 + quiet, bars.modules * dots, bars.rows * dots));
    QCOMPARE(decode(file, Symbology::QR).text, serial);
}

void TestBarcode::textFontsDrawText_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("text");
    // Bars need a barcode font and both marks. Each row lacks one of these and has to come out as
    // letters.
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
    // Compared with 4, the code for no symbol found, because any other code, or the -1 of a run
    // that did not finish, would prove nothing about the drawing.
    QCOMPARE(decode(file, Symbology::Code128).exitCode, 4);
    QCOMPARE(decode(file, Symbology::Code39).exitCode, 4);
}

void TestBarcode::unencodableSerialFailsThePrint()
{
    auto surface = QtSurface::forPng(m_dir.filePath("refused.png"), 300, StripMm);
    surface->BeginDocument();
    surface->setFontName(QStringLiteral("Code 39"));
    // Data that cannot be encoded is refused by PrintText() at once. The document stays open, and
    // the calls below go on with the same surface.
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->PrintText(QStringLiteral("B{kv24a001}B")));
    surface->setFontName(QStringLiteral("Code 128"));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->PrintText(QStringLiteral("B{모듈}B")));
    // Empty between the marks is refused as well, so a label with a missing serial does not come
    // out without its barcode.
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->PrintText(QStringLiteral("B{}B")));
}

// The surface refuses a control character given for bars, with the reason, whichever the
// symbology; nothing of the refused texts is drawn.
void TestBarcode::controlCharactersAreRefusedWithTheReason()
{
    const QString file = m_dir.filePath(QStringLiteral("control.png"));
    auto surface = QtSurface::forPng(file, 300, StripMm);
    surface->BeginDocument();
    // One linear and one matrix symbology, which have to give the same message word for word.
    for (const char* font : {"Code 128", "QR Code"}) {
        surface->setFontName(QLatin1String(font));
        try {
            surface->PrintText(QStringLiteral("B{KM450M2612000123\r\n}B"));
            QFAIL("a CR LF in the bars was taken");
        } catch (const SurfaceError& error) {
            // The position counts from 1 within the data, without the marks: the serial has 16
            // characters, so CR is the 17th. The message writes the characters as \\r\\n to keep
            // them visible.
            QCOMPARE(QString::fromStdString(error.what()),
                     QStringLiteral("barcode \"KM450M2612000123\\r\\n\" holds the control "
                                    "character CR at position 17; bars carry printable text "
                                    "only"));
        }
    }
    surface->setFontName(QStringLiteral("Code 128"));
    try {
        // After the five characters of KM450 the control character is the sixth. The escape ends
        // before M, which is no hexadecimal digit.
        surface->PrintText(QStringLiteral("B{KM450\x01M}B"));
        QFAIL("a control character in the bars was taken");
    } catch (const SurfaceError& error) {
        QVERIFY2(QString::fromStdString(error.what()).contains("U+0001 at position 6"),
                 error.what());
    }
    // The refusals were caught, so the document can still be finished, and its page has to be
    // blank.
    surface->EndDocument();
    QVERIFY(darkBounds(QImage(file)).isEmpty());
}

// A barcode font that stands for no symbology known here would print the data as letters of a
// stand-in font: the surface refuses it with the font's name, and draws the same font's plain
// text as text.
void TestBarcode::barcodeFontOfNoSymbologyFailsThePrint()
{
    auto surface = QtSurface::forPng(m_dir.filePath("nosymbology.png"), 300, StripMm);
    surface->BeginDocument();
    for (const char* font : {"XYZ Barcode", "Code 93", "IDAutomationHI25L"}) {
        surface->setFontName(QLatin1String(font));
        try {
            surface->PrintText(QStringLiteral("B{KM450M2612000123}B"));
            QFAIL("a barcode font of no symbology drew its text");
        } catch (const SurfaceError& error) {
            // The whole message is compared, with the list of symbologies, so a new symbology
            // changes this text as well.
            QCOMPARE(QString::fromStdString(error.what()),
                     QStringLiteral("barcode font \"%1\" names no barcode symbology known here "
                                    "(Code128, Code39, EAN13 or QR)")
                         .arg(QLatin1String(font)));
        }
    }
    // The font is still the last one of the loop. Without the marks the same call must not throw.
    surface->PrintText(QStringLiteral("KM450M2612000123"));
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
    // The page is as wide as the room plus the 300 dots left of the position, turned from dots
    // into millimetres with 25.4 / dpi.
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
    // The quiet zone shrinks with the module: it is counted with 2 dots here, not with the nominal
    // 3.
    QCOMPARE(box.left(), 300 + kvl::render::QuietZoneModules * 2);
    // Exactly 2 dots per module: the symbol steps down by a whole dot and is not squeezed into the
    // room.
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
    // 1134 / 1440 inch are 20 mm, the left half of the page.
    surface->setCurrentX(1134);
    surface->setCurrentY(144);
    // The data can be encoded, so PrintText() takes it. That the symbol is too wide is reported
    // only by EndDocument(), unlike data that cannot be encoded.
    surface->PrintText(QStringLiteral("B{KV2403050001KV2403050001ABCD}B"));
    QVERIFY_THROWS_EXCEPTION(SurfaceError, surface->EndDocument());
    // A label that failed must leave no file, or a caller could take the cut-off symbol for a
    // finished one.
    QVERIFY(!QFileInfo::exists(file));
}

QTEST_MAIN(TestBarcode)
#include "tst_barcode.moc"
