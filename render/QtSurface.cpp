/*
 * Records drawing calls as pairs of closures, one that checks and one that paints, holding copies
 * of the font, position and line width current at the call. Painting waits for EndDocument, where
 * the file targets open a painter and pass it with resolution and page size to paintSteps as a
 * Device. The closures work out their pixels from twips for the Device they are given, so the same
 * steps serve a PDF and a one-bit picture. PDF output is painted directly, while PNG output goes
 * through paintDots. A failed EndDocument on a target keeps the steps until the next
 * BeginDocument.
 */
#include "render/QtSurface.h"

#include "render/Barcode.h"
#include "render/Fonts.h"
#include "render/MonoRaster.h"
#include "render/PictureFile.h"
#include "render/StockFit.h"
#include "render/TextGlyphs.h"

#include <QColor>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QSaveFile>
#include <QScopeGuard>

#include <cmath>

namespace kvl::render
{

namespace
{

constexpr double TwipsPerInch = 1440.0;
constexpr double PointsPerInch = 72.0;
constexpr double MinDpi = 50.0;
constexpr double MaxDpi = 1200.0;

// The result stays fractional, and callers round where they need whole dots: 720 twips at 203 dpi
// are 101.5 pixels.
double devicePixels(double twips, double dpi)
{
    return twips * dpi / TwipsPerInch;
}

// Takes auto because Device is a protected type of QtSurface, which a free function cannot name.
QSize stockOf(const auto& device)
{
    return QSize(device.pageWidth, device.pageHeight);
}

QColor colourFromBgr(qint32 colour)
{
    // The lowest byte is red: 0x0000FF gives pure red and 0xFF0000 pure blue. Values outside the
    // 24 bits, negative ones included, become black rather than an error.
    if (colour < 0 || colour > 0xFFFFFF)
        return Qt::black;
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

QPageLayout filePageLayout(QSizeF pageMm)
{
    // ExactMatch keeps Qt from replacing the size with a standard one close to it. With no margins
    // the painter's origin is the corner of the page, and the printable area equals the page size
    // that writePdf puts into its Device.
    return QPageLayout(QPageSize(pageMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

QString numberText(qint16 number)
{
    // As an int, -32768 can be negated to 32768, which qint16 cannot hold. 7 gives " 7 " and -7
    // gives "-7 ".
    const int value = number;
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) +
           QString::number(value < 0 ? -value : value) + QLatin1Char(' ');
}

QtSurface::QtSurface(Target target, const QString& path, double dpi, QSizeF pageMm)
    : m_target(target), m_path(path), m_dpi(dpi), m_pageMm(pageMm)
{
    // Fonts and painting need the application's font database.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw SurfaceError(QStringLiteral("printing needs a QGuiApplication"));
    // The negated form also refuses NaN, as does the page size check below.
    if (!(dpi >= MinDpi && dpi <= MaxDpi))
        throw SurfaceError(
            QStringLiteral("resolution %1 dpi is outside %2..%3").arg(dpi).arg(MinDpi).arg(MaxDpi));
    if (target != Target::DefaultPrinter && path.isEmpty())
        throw SurfaceError(QStringLiteral("no output file"));
    if (!(pageMm.width() > 0 && pageMm.height() > 0 && pageMm.width() <= 1000 &&
          pageMm.height() <= 1000))
        throw SurfaceError(QStringLiteral("page size out of range"));
    installFontSubstitutions();
}

QtSurface::~QtSurface() = default;

std::unique_ptr<QtSurface> QtSurface::forPdf(const QString& path, double dpi, QSizeF pageMm)
{
    return std::make_unique<QtSurface>(Target::Pdf, path, dpi, pageMm);
}

std::unique_ptr<QtSurface> QtSurface::forPng(const QString& path, double dpi, QSizeF pageMm)
{
    return std::make_unique<QtSurface>(Target::Png, path, dpi, pageMm);
}

void QtSurface::doSetCopies(qint16 copies)
{
    m_copies = copies;
}

void QtSurface::setPrintQuality(qint16 quality)
{
    m_printQuality = quality;
}

void QtSurface::doSetDrawWidth(qint16 pixels)
{
    m_drawWidth = pixels;
}

void QtSurface::setFontName(const QString& name)
{
    m_fontName = name;
}

void QtSurface::doSetFontSize(float points)
{
    m_fontSize = points;
}

void QtSurface::setFontBold(bool on)
{
    m_fontBold = on;
}

void QtSurface::setFontItalic(bool on)
{
    m_fontItalic = on;
}

void QtSurface::setFontStrikethru(bool on)
{
    m_fontStrikethru = on;
}

void QtSurface::setFontUnderline(bool on)
{
    m_fontUnderline = on;
}

void QtSurface::setFillColor(qint32 colour)
{
    m_fillColor = colour;
}

void QtSurface::doSetCurrentX(float twips)
{
    m_currentX = twips;
}

void QtSurface::doSetCurrentY(float twips)
{
    m_currentY = twips;
}

void QtSurface::BeginDocument()
{
    // Only the steps go; font, position, line width and copy count carry over from the document
    // before.
    m_steps.clear();
}

void QtSurface::addStep(Step step)
{
    m_steps.push_back(std::move(step));
}

QFont QtSurface::currentFont() const
{
    QFont font;
    // With no name set, the font keeps the application's default family.
    if (!m_fontName.isEmpty())
        font.setFamily(m_fontName);
    font.setPointSizeF(m_fontSize);
    font.setBold(m_fontBold);
    font.setItalic(m_fontItalic);
    font.setStrikeOut(m_fontStrikethru);
    font.setUnderline(m_fontUnderline);
    return font;
}

void QtSurface::doDrawLine(float x1, float y1, float x2, float y2, qint32 colour)
{
    const QColor penColour = colourFromBgr(colour);
    // Copied into a local because the closures run at EndDocument, when m_drawWidth may already
    // hold the width of a later line. It is in device pixels and is not scaled: 3 is a hundredth
    // of an inch at 300 dpi and half that at 600.
    const int width = m_drawWidth;
    const QLineF twips(x1, y1, x2, y2);
    // Shared by check and paint, so the line that is checked is the line that is drawn.
    const auto onDevice = [=](const Device& d) {
        return QLineF(devicePixels(x1, d.dpi), devicePixels(y1, d.dpi), devicePixels(x2, d.dpi),
                      devicePixels(y2, d.dpi));
    };
    const auto check = [=](const Device& d) {
        requireOnStock(lineItemName(twips), lineReach(onDevice(d), width), stockOf(d), d.dpi);
    };
    addStep({check, [=](const Device& d) {
                 // Square caps close the corners where frame lines meet; no antialiasing so that
                 // the line covers whole device pixels.
                 d.painter.setRenderHint(QPainter::Antialiasing, false);
                 d.painter.setPen(
                     QPen(penColour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                 d.painter.drawLine(onDevice(d));
             }});
}

void QtSurface::PrintText(const QString& text)
{
    // The position is copied for the closures and not moved by printing: a second PrintText
    // without a new CurrentX or CurrentY starts at the same corner.
    const float x = m_currentX;
    const float y = m_currentY;
    // Bars need both a font name with a symbology and a text that holds barcode data. A plain text
    // in such a font takes the ordinary text path further down.
    const std::optional<Symbology> symbology = symbologyForFont(m_fontName);
    const std::optional<QString> data = barcodeData(text);
    // A barcode font of a symbology drawn nowhere here would print the data as letters of a
    // stand-in font, and a scanner would find no barcode on the label.
    if (!symbology && data && isBarcodeFontName(m_fontName))
        throw SurfaceError(QStringLiteral("barcode font \"%1\" names no barcode symbology known "
                                          "here (%2)")
                               .arg(m_fontName, symbologyNames()));
    if (symbology && data) {
        // Encoded once at the call, so check and paint work from the same bars on whatever device
        // they get.
        const BarcodeBars bars = encodeBarcode(*symbology, *data);
        const float heightPoints = m_fontSize;
        const QString item = QStringLiteral("barcode \"%1\"").arg(*data);
        // The symbol's place on a device: its top-left corner, module and height in dots;
        // no module when none of at least 2 dots fits the width left of the page.
        struct Place {
            int left;
            int top;
            std::optional<int> dots;
            int height;
        };
        // Both closures call this with the same Device and so agree on the place. The font size
        // becomes the height: 24 points at 203 dpi are 67.7, rounded to 68 dots, and a tiny size
        // still gets 1 dot. The width on offer runs from the rounded left edge to the right edge
        // of the page, so it shrinks as CurrentX grows.
        const auto place = [=](const Device& d) {
            const int left = int(std::lround(devicePixels(x, d.dpi)));
            const int height = std::max(1, int(std::lround(heightPoints * d.dpi / PointsPerInch)));
            return Place{left, int(std::lround(devicePixels(y, d.dpi))),
                         moduleDotsToFit(bars, d.dpi, d.pageWidth - left, height), height};
        };
        const auto check = [=](const Device& d) {
            const Place p = place(d);
            // When no module fits, the reach is still worked out with the smallest one, so that
            // the message below can tell how far the symbol would run over.
            const int dots = p.dots.value_or(2);
            const QRectF reach(p.left, p.top, symbolWidthDots(bars, dots),
                               symbolHeightDots(bars, dots, p.height));
            // A clipped symbol would not read back: the whole label fails instead.
            if (!p.dots)
                throw SurfaceError(
                    QStringLiteral("%1 does not fit between its position and the right edge of "
                                   "the page, not even with modules of 2 dots: %2")
                        .arg(item, offStockReason(QStringLiteral("it"), reach, stockOf(d), d.dpi)));
            requireOnStock(item, reach, stockOf(d), d.dpi);
        };
        addStep({check, [=](const Device& d) {
                     const Place p = place(d);
                     // For a symbol without a fitting module the check has already thrown in
                     // checkSteps; the test keeps the dereference valid on its own.
                     if (p.dots)
                         drawBarcode(d.painter, bars, p.left, p.top, p.height, *p.dots);
                 }});
        return;
    }

    const QFont font = currentFont();
    const QString fontAsked = m_fontName;
    // Empty parts are kept, so a blank line still moves the baseline down and an empty text is one
    // empty line. A trailing carriage return is cut from each part: "A\r\nB" becomes "A" and "B".
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The font as the device draws it: a label printer's dots have no grey edges.
    const auto shownFont = [=](const Device& d) {
        // Used for measuring as well as drawing, since glyphs without antialiasing can have other
        // ink bounds than smooth ones.
        QFont shown = font;
        if (d.oneBit)
            shown.setStyleStrategy(QFont::NoAntialias);
        return shown;
    };
    const auto check = [=](const Device& d) {
        const QFont shown = shownFont(d);
        requireGlyphs(text, shown, fontAsked);
        // The ink is what a cut would lose: the blank advance after a number, the leading
        // and a descender's room below letters that have none print nothing, and a layout
        // whose text box touches an edge still prints whole. The ink box follows the
        // device's own font metrics, as the glyphs are drawn.
        const QFontMetricsF metrics(shown, d.painter.device());
        const double left = devicePixels(x, d.dpi);
        // CurrentY is the top of the text while Qt draws from the baseline, so the ascent is
        // added: 1440 twips at 300 dpi with an ascent of 40 pixels give a baseline of 340.
        double baseline = devicePixels(y, d.dpi) + metrics.ascent();
        for (const QString& line : lines) {
            const QRectF ink = textLineInk(line, shown, d.painter.device(), {left, baseline});
            requireOnStock(textItemName(line), ink, stockOf(d), d.dpi);
            baseline += metrics.lineSpacing();
        }
    };
    addStep({check, [=](const Device& d) {
                 const QFont shown = shownFont(d);
                 d.painter.setFont(shown);
                 d.painter.setPen(Qt::black);
                 // The font metrics of the device itself: the point size turns into device
                 // pixels at the device's resolution.
                 const QFontMetricsF metrics(shown, d.painter.device());
                 const double left = devicePixels(x, d.dpi);
                 double baseline = devicePixels(y, d.dpi) + metrics.ascent();
                 // Steps through the lines just as the check does. A change to the start or the
                 // spacing has to be made in both, or the ink checked is no longer the ink drawn.
                 for (const QString& line : lines) {
                     d.painter.drawText(QPointF(left, baseline), line);
                     baseline += metrics.lineSpacing();
                 }
             }});
}

void QtSurface::PrintNumber(qint16 number)
{
    PrintText(numberText(number));
}

Picture QtSurface::LoadImageFile(const QString& path)
{
    return Picture{readPictureFile(path), path};
}

void QtSurface::doDrawPicture(const Picture& picture, float x, float y, float w, float h)
{
    // QImage shares its pixels, so this copy is cheap, and it keeps them alive until EndDocument
    // even if the caller's Picture is gone by then.
    const QImage image = picture.image;
    const QString item = QStringLiteral("picture %1").arg(QFileInfo(picture.path).fileName());
    const auto check = [=](const Device& d) {
        requireOnStock(item,
                       QRectF(QPointF(devicePixels(x, d.dpi), devicePixels(y, d.dpi)),
                              QPointF(devicePixels(x + w, d.dpi), devicePixels(y + h, d.dpi))),
                       stockOf(d), d.dpi);
    };
    addStep({check, [=](const Device& d) {
                 if (d.oneBit) {
                     // Both edges are rounded, not the width, so pictures that share an edge in
                     // twips meet without a gap or overlap. QRect's second corner is inclusive,
                     // hence the - 1: edges at 10.4 and 20.6 round to 10 and 21 and cover columns
                     // 10 to 20. A size of 0 puts that corner before the first and leaves an empty
                     // rectangle.
                     const QRect target(QPoint(int(std::lround(devicePixels(x, d.dpi))),
                                               int(std::lround(devicePixels(y, d.dpi)))),
                                        QPoint(int(std::lround(devicePixels(x + w, d.dpi))) - 1,
                                               int(std::lround(devicePixels(y + h, d.dpi))) - 1));
                     // The check lets an item reach slightly past an edge; the intersection cuts
                     // that off and gives ditheredPicture the part it has to make.
                     const QRect visible = target & QRect(0, 0, d.painter.device()->width(),
                                                          d.painter.device()->height());
                     if (!visible.isEmpty())
                         d.painter.drawImage(visible.topLeft(),
                                             ditheredPicture(image, target, visible));
                     return;
                 }
                 d.painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                 d.painter.drawImage(QRectF(devicePixels(x, d.dpi), devicePixels(y, d.dpi),
                                            devicePixels(w, d.dpi), devicePixels(h, d.dpi)),
                                     image, QRectF(image.rect()));
             }});
}

void QtSurface::paintSteps(const Device& device) const
{
    // Two whole passes instead of check and paint step by step, so a last item that does not fit
    // still stops the first from being drawn.
    checkSteps(device);
    drawSteps(device);
}

void QtSurface::checkSteps(const Device& device) const
{
    for (const Step& step : m_steps)
        step.check(device);
}

void QtSurface::drawSteps(const Device& device) const
{
    for (const Step& step : m_steps)
        step.paint(device);
}

void QtSurface::EndDocument()
{
    if (m_rehearsal) {
        // The guard empties the list even when the rehearsal throws. m_lastFailure is not touched
        // on this path, nor is a target opened.
        const auto done = qScopeGuard([this] { m_steps.clear(); });
        paintRehearsal();
        return;
    }
    m_lastFailure.clear();
    try {
        switch (m_target) {
        case Target::DefaultPrinter:
            printOnDefaultPrinter();
            break;
        case Target::Pdf:
            writePdf();
            break;
        case Target::Png:
            writePng();
            break;
        }
    } catch (const SurfaceError& error) {
        // Only a SurfaceError is recorded; another exception, such as one for lack of memory,
        // passes through and leaves the text empty.
        m_lastFailure = QString::fromUtf8(error.what());
        throw;
    }
    // Reached only on success. After a failure the steps remain, so calling EndDocument again
    // tries the same document once more.
    m_steps.clear();
}

QImage QtSurface::paintDots(QSize dots, double dpi) const
{
    QImage image(dots, QImage::Format_RGB32);
    if (image.isNull())
        throw SurfaceError(
            QStringLiteral("no memory for a %1 x %2 label").arg(dots.width()).arg(dots.height()));
    // An inch is 0.0254 m, so 300 dpi give 11811 dots per metre. It must be set before the painter
    // begins, because Qt turns point sizes into pixels by the image's own resolution; oneBitPage
    // then copies it to the result.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter;
    if (!painter.begin(&image))
        throw SurfaceError(QStringLiteral("cannot paint the label"));
    // The glyphs' own black and white dots, not grey edges that a threshold would thin or
    // thicken.
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // The final true marks the device as one-bit, which turns off glyph smoothing and has pictures
    // dithered before oneBitPage applies its threshold.
    paintSteps({painter, dpi, dots.width(), dots.height(), true});
    if (!painter.end())
        throw SurfaceError(QStringLiteral("cannot finish the label"));
    const QImage bits = oneBitPage(image);
    if (bits.isNull())
        throw SurfaceError(
            QStringLiteral("no memory for a %1 x %2 label").arg(dots.width()).arg(dots.height()));
    return bits;
}

void QtSurface::printOnDefaultPrinter()
{
    throw SurfaceError(QStringLiteral("no print system for the default printer"));
}

void QtSurface::writePdf()
{
    // QSaveFile writes to a temporary file and replaces the target only in commit. When something
    // below throws, its destructor discards the temporary, so no path needs its own cleanup.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw SurfaceError(QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString()));
    {
        // The inner block ends the life of painter and writer before the file is committed, so
        // neither can still write to it.
        QPdfWriter writer(&file);
        writer.setTitle(m_documentName);
        // The writer takes whole dpi only, so 203.2 becomes 203. The Device below therefore asks
        // the writer for its resolution instead of using m_dpi, and places and page size match
        // what is drawn.
        writer.setResolution(int(std::lround(m_dpi)));
        writer.setPageLayout(filePageLayout(m_pageMm));
        QPainter painter;
        if (!painter.begin(&writer))
            throw SurfaceError(QStringLiteral("cannot start PDF %1").arg(m_path));
        // oneBit is left at false, so text and pictures stay smooth. A page of 100 x 130 mm at 300
        // dpi is 1181 x 1535 pixels.
        paintSteps({painter, double(writer.resolution()),
                    int(std::lround(m_pageMm.width() / 25.4 * writer.resolution())),
                    int(std::lround(m_pageMm.height() / 25.4 * writer.resolution()))});
        if (!painter.end())
            throw SurfaceError(QStringLiteral("cannot finish PDF %1").arg(m_path));
    }
    if (!file.commit())
        throw SurfaceError(QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString()));
}

void QtSurface::writePng()
{
    // 25.4 mm make an inch: 100 x 130 mm at 203 dpi become 799 x 1039 dots.
    const QSize size(int(std::lround(m_pageMm.width() / 25.4 * m_dpi)),
                     int(std::lround(m_pageMm.height() / 25.4 * m_dpi)));
    // Painted before the file is opened, so a label that fails its checks never gets as far as a
    // temporary file.
    const QImage dots = paintDots(size, m_dpi);
    QSaveFile file(m_path);
    QImageWriter writer(&file, "PNG");
    // The order counts: each part runs only if the one before it succeeded, so a picture that was
    // not fully written is never committed.
    if (!file.open(QIODevice::WriteOnly) || !writer.write(dots) || !file.commit())
        throw SurfaceError(QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString()));
}

} // namespace kvl::render
