#pragma once

#include "common/Export.h"

#include <QImage>
#include <QString>

#include <memory>
#include <stdexcept>

namespace kvl::render
{

class KVLLABEL_EXPORT SurfaceError : public std::runtime_error
{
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
//
// The interface itself refuses the values that no surface can take, so that every surface
// refuses the same calls: Copies and DrawWidth below 1, a FontSize that is not above 0 and at
// most MaxFontPoints, a position or line end that is not finite, and a picture that is empty or
// whose size is no number of twips (as a layout number is read) or negative. A surface sees
// only values that passed, through the protected do... members.
class KVLLABEL_EXPORT PrintingSurface
{
public:
    // Three feet: far beyond any label, and small enough that a glyph can still be rendered.
    static constexpr float MaxFontPoints = 2160.0f;

    // Defined in the library, so that the class's table of virtual functions is there once.
    virtual ~PrintingSurface();

    void setCopies(qint16 copies);
    virtual void setPrintQuality(qint16 quality) = 0;
    void setDrawWidth(qint16 pixels);
    virtual void setFontName(const QString& name) = 0;
    void setFontSize(float points);
    virtual void setFontBold(bool on) = 0;
    virtual void setFontItalic(bool on) = 0;
    virtual void setFontStrikethru(bool on) = 0;
    virtual void setFontUnderline(bool on) = 0;
    virtual void setFillColor(qint32 colour) = 0;
    void setCurrentX(float twips);
    void setCurrentY(float twips);

    // Starts a new document on an empty page; an unfinished document is thrown away.
    virtual void BeginDocument() = 0;
    void DrawLine(float x1, float y1, float x2, float y2, qint32 colour);
    // Top-left corner of the text at (CurrentX, CurrentY).
    virtual void PrintText(const QString& text) = 0;
    // A number is printed as a blank in place of its sign, the digits and a blank.
    virtual void PrintNumber(qint16 number) = 0;
    virtual Picture LoadImageFile(const QString& path) = 0;
    // Width and height are texts of twips; a size of 0 draws nothing.
    void DrawPicture(const Picture& picture, float x, float y, const QString& width,
                     const QString& height);
    // Sends the document to its target, Copies times.
    virtual void EndDocument() = 0;

    // A surface that takes a document as this one does and paints it as this one would, at the
    // same resolution, but keeps nothing: no file and no print job. A control rehearses its
    // line's label on it when its host asks it to prepare the label, so that the first
    // module's label does not wait for fonts, shaping tables and pictures. None when this surface
    // has nothing to prepare.
    virtual std::unique_ptr<PrintingSurface> rehearsal() const { return nullptr; }

    // A picture width or height text as twips ("1440", " 1440.5 "), read as a layout number.
    // Throws SurfaceError for any other text and for a negative size.
    static float pictureTwips(const QString& text);

protected:
    virtual void doSetCopies(qint16 copies) = 0;
    virtual void doSetDrawWidth(qint16 pixels) = 0;
    virtual void doSetFontSize(float points) = 0;
    virtual void doSetCurrentX(float twips) = 0;
    virtual void doSetCurrentY(float twips) = 0;
    virtual void doDrawLine(float x1, float y1, float x2, float y2, qint32 colour) = 0;
    // Width and height in twips.
    virtual void doDrawPicture(const Picture& picture, float x, float y, float width,
                               float height) = 0;
};

} // namespace kvl::render

// The names under which hosts of the first release reach the surface.
namespace kvl::label
{
using render::Picture;
using render::PrintingSurface;
using render::SurfaceError;
} // namespace kvl::label
