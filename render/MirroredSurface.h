#pragma once

#include "render/PrintingSurface.h"

#include <functional>

namespace kvl::render
{

// A document drawn on a main surface and, step by step, on a mirror beside it: the label as it
// goes to the printer and a picture of the same label for the operator. The main surface's
// answers (and failures) are the document's own. The mirror never makes a document fail: its
// first failure leaves it out until the next document, and is handed to onMirrorFault. The
// mirror's document ends after the main one ended well, so that it shows only a label that
// went out, and its time comes after the label's.
class MirroredSurface final : public PrintingSurface
{
public:
    MirroredSurface(PrintingSurface& main, PrintingSurface& mirror,
                    std::function<void(const QString& why)> onMirrorFault);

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
    Picture LoadImageFile(const QString& path) override;
    void EndDocument() override;
    std::unique_ptr<PrintingSurface> rehearsal() const override { return m_main.rehearsal(); }

protected:
    void doSetCopies(qint16 copies) override;
    void doSetDrawWidth(qint16 pixels) override;
    void doSetFontSize(float points) override;
    void doSetCurrentX(float twips) override;
    void doSetCurrentY(float twips) override;
    void doDrawLine(float x1, float y1, float x2, float y2, qint32 colour) override;
    void doDrawPicture(const Picture& picture, float x, float y, float width,
                       float height) override;

private:
    // Runs step on the mirror while it is still in this document.
    void mirror(const std::function<void(PrintingSurface&)>& step);

    PrintingSurface& m_main;
    PrintingSurface& m_mirror;
    std::function<void(const QString&)> m_onFault;
    bool m_mirrorOut = false;
};

} // namespace kvl::render
