#pragma once

#include "render/PrintingSurface.h"

#include <QFont>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QPainter;
class QSize;

namespace kvl::render
{

// The printing surface drawn with QPainter, on the system's default printer or on a PDF or PNG
// file.
//
// A document is kept as a list of drawing steps and painted on its target only at
// EndDocument, so that Copies and PrintQuality set after BeginDocument apply to the whole
// document, and a document that a failed job left unfinished is simply thrown away by the
// next BeginDocument: the printer never receives half a label.
//
// Targets at EndDocument:
// - DefaultPrinter (print/PrinterSurface): the default print queue must exist, have a driver,
// accept jobs and not be
//   stopped. The page is the queue's default page and resolution, the origin the top-left
//   corner of its printable area, and the label is printed at 1:1, never scaled to fit. A
//   queue whose driver takes 1-bit raster gets the label as its own dots, with the copy count
//   for the printer; any other queue gets a PDF of its page. A refused job throws.
// - Pdf: one page at the file's page size. Copies does not multiply a preview.
// - Png: one page at the given resolution as a label printer prints it: one bit per pixel,
//   text and lines without grey edges, pictures dithered; Copies is ignored too.
// A file target is written whole or not at all: a failure leaves an existing file untouched.
//
// Texts are black; FillColor is kept for filled shapes, of which the label draws none. Lines
// take their colour argument as 0x00BBGGRR. PrintQuality has no effect: the resolution is
// the device's. A text "B{" + data + "}B" in a font whose name names a barcode symbology
// (symbologyForFont) is drawn as bars, FontSize points high (a QR symbol as square, its quiet
// zone included), with a module of whole dots (moduleDotsToFit); a symbol that does not fit
// between its position and the page's right edge throws, and so do data that the symbology
// cannot hold or that holds a control character, and such a text in a barcode font of no
// symbology known here (isBarcodeFontName). The font styles do not apply to bars. Needs a
// QGuiApplication: the constructor throws SurfaceError without one.
//
// Before a target is painted, every item is held against the target's printable area: frame
// lines with their width and square caps, the ink of each line of a text, pictures, barcodes
// with their quiet zones. An item that reaches more than one device dot past any edge, or a
// text with a character that no installed font draws, throws SurfaceError naming the item, and
// nothing is written or sent: a cut label or one with empty boxes never counts as printed.
class QtSurface : public PrintingSurface
{
public:
    enum class Target { DefaultPrinter, Pdf, Png };

    // Page of the file targets, in millimetres: room for the 89 x 123 mm module label.
    static constexpr QSizeF DefaultPageMm{100.0, 130.0};

    // path and dpi are used by the file targets only; dpi must lie in 50..1200 (throws
    // SurfaceError otherwise).
    QtSurface(Target target, const QString& path = QString(), double dpi = 300.0,
              QSizeF pageMm = DefaultPageMm);
    ~QtSurface() override;

    static std::unique_ptr<QtSurface> forPdf(const QString& path, double dpi = 300.0,
                                             QSizeF pageMm = DefaultPageMm);
    static std::unique_ptr<QtSurface> forPng(const QString& path, double dpi = 300.0,
                                             QSizeF pageMm = DefaultPageMm);

    Target target() const { return m_target; }
    qint16 copies() const { return m_copies; }
    qint16 printQuality() const { return m_printQuality; }
    // Title of the print job.
    void setDocumentName(const QString& name) { m_documentName = name; }
    const QString& documentName() const { return m_documentName; }
    // Why the last EndDocument failed ("" after one that succeeded).
    QString lastFailure() const { return m_lastFailure; }

    void setPrintQuality(qint16 quality) override;
    void setFontName(const QString& name) override;
    void setFontBold(bool on) override;
    void setFontItalic(bool on) override;
    void setFontStrikethru(bool on) override;
    void setFontUnderline(bool on) override;
    void setFillColor(qint32 colour) override;

    void BeginDocument() override;
    void PrintText(const QString& text) override;
    void PrintNumber(qint16 number) override;
    // Any picture format Qt reads (PNG, JPEG, BMP, ...), recognised by its content.
    Picture LoadImageFile(const QString& path) override;
    void EndDocument() override;
    // A surface that paints the document as the file target would, onto nothing that is kept.
    std::unique_ptr<PrintingSurface> rehearsal() const override;

protected:
    void doSetCopies(qint16 copies) override;
    void doSetDrawWidth(qint16 pixels) override;
    void doSetFontSize(float points) override;
    void doSetCurrentX(float twips) override;
    void doSetCurrentY(float twips) override;
    void doDrawLine(float x1, float y1, float x2, float y2, qint32 colour) override;
    void doDrawPicture(const Picture& picture, float x, float y, float width,
                       float height) override;

    struct Device {
        QPainter& painter;
        double dpi;
        // Size of the printable area in device pixels: everything drawn must lie within it.
        int pageWidth;
        int pageHeight;
        bool oneBit = false; // black and white dots, as a label printer prints
    };
    // How a target paints a document: its resolution, the size of its printable area in
    // device pixels, and whether in black and white dots.
    struct DeviceForm {
        double dpi;
        int pageWidth;
        int pageHeight;
        bool oneBit;
    };

    // Only the print system knows the default printer: a QtSurface for that target itself
    // fails the job.
    virtual void printOnDefaultPrinter();
    // Checks every step against the device's printable area and glyphs (throws SurfaceError
    // before anything is drawn), then paints them.
    void paintSteps(const Device& device) const;
    // The document drawn in black dots on white at dpi: the printer's dots and the PNG
    // preview's.
    QImage paintDots(QSize dots, double dpi) const;
    std::unique_ptr<PrintingSurface> rehearsalAs(const DeviceForm& form) const;

private:
    // One item of the document: how it is held against a device before anything is painted
    // (throws SurfaceError), and how it is painted there.
    struct Step {
        std::function<void(const Device&)> check;
        std::function<void(const Device&)> paint;
    };

    QFont currentFont() const;
    void addStep(Step step);
    void checkSteps(const Device& device) const;
    void drawSteps(const Device& device) const;
    void writePdf();
    void writePng();
    void paintRehearsal() const;

    Target m_target;
    QString m_path;
    double m_dpi;
    QSizeF m_pageMm;
    QString m_documentName = QStringLiteral("label");
    QString m_lastFailure;

    qint16 m_copies = 1;
    qint16 m_printQuality = 0;
    qint16 m_drawWidth = 1;
    QString m_fontName;
    float m_fontSize = 10.0f;
    bool m_fontBold = false;
    bool m_fontItalic = false;
    bool m_fontStrikethru = false;
    bool m_fontUnderline = false;
    qint32 m_fillColor = 0;
    float m_currentX = 0.0f;
    float m_currentY = 0.0f;

    std::vector<Step> m_steps;
    // Set on a rehearsal: the form of the target it stands in for.
    std::optional<DeviceForm> m_rehearsal;
};

// The text PrintNumber writes: a blank in place of the sign ("-" when negative), the decimal
// digits, a blank.
QString numberText(qint16 number);

} // namespace kvl::render
