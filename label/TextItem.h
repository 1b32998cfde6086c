#pragma once

#include "label/LayoutReader.h"
#include "render/PrintingSurface.h"

#include <QString>

namespace kvl::label
{

// The text item: applies the text keys of one section to the surface, each read just before
// it is applied (FONTBOLD, FontItalic, FONTSTRIKE, FillColor, FontUnderline, FontName,
// FontSize, XXXX, YYYY), then prints. A bad value throws LayoutError and leaves the settings
// of the earlier keys applied.
class TextItem
{
public:
    TextItem(LayoutReader& layout, render::PrintingSurface& surface)
        : m_layout(layout), m_surface(surface)
    {
    }

    // The nine settings alone, for callers that read their text after them.
    void applySettings(const QString& section);
    void print(const QString& section, const QString& text);
    void print(const QString& section, qint16 number);

private:
    LayoutReader& m_layout;
    render::PrintingSurface& m_surface;
};

} // namespace kvl::label
