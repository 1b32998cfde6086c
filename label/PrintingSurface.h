#pragma once

#include <QImage>
#include <QString>

#include <stdexcept>

namespace kvl::label {

class SurfaceError : public std::runtime_error {
public:
    explicit SurfaceError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// A picture loaded by LoadImageFile.
struct Picture {
    QImage image;
    QString path;
};

// One document of pages with a current drawing state. Positions are twips (1/1440 inch) from
// the top-left corner of the printable area, line widths device pixels, font sizes points.
// Every setting and operation may throw SurfaceError.
class PrintingSurface {
public:
    virtual ~PrintingSurface() = default;

    virtual void setCopies(qint16 copies) = 0;
    virtual void setPrintQuality(qint16 quality) = 0;
    virtual void setDrawWidth(qint16 pixels) = 0;
    virtual void setFontName(const QString& name) = 0;
    virtual void setFontSize(float points) = 0;
    virtual void setFontBold(bool on) = 0;
    virtual void setFontItalic(bool on) = 0;
    virtual void setFontStrikethru(bool on) = 0;
    virtual void setFontUnderline(bool on) = 0;
    virtual void setFillColor(qint32 colour) = 0;
    virtual void setCurrentX(float twips) = 0;
    virtual void setCurrentY(float twips) = 0;

    // Starts a new document on an empty page; an unfinished document is thrown away.
    virtual void BeginDocument() = 0;
    virtual void DrawLine(float x1, float y1, float x2, float y2, qint32 colour) = 0;
    // Top-left corner of the text at (CurrentX, CurrentY).
    virtual void PrintText(const QString& text) = 0;
    // A number is printed as a blank in place of its sign, the digits and a blank.
    virtual void PrintNumber(qint16 number) = 0;
    virtual Picture LoadImageFile(const QString& path) = 0;
    // Width and height are texts that the surface turns into twips.
    virtual void DrawPicture(const Picture& picture, float x, float y, const QString& width,
                             const QString& height) = 0;
    // Sends the document to its target, Copies times.
    virtual void EndDocument() = 0;
};

} // namespace kvl::label
