#include "label/TextItem.h"

namespace kvl::label
{

void TextItem::applySettings(const QString& section)
{
    // The font name comes after the style flags and before the size: changing the font may
    // reset the size on a surface.
    m_surface.setFontBold(m_layout.boolean(section, QStringLiteral("FONTBOLD")));
    m_surface.setFontItalic(m_layout.boolean(section, QStringLiteral("FontItalic")));
    m_surface.setFontStrikethru(m_layout.boolean(section, QStringLiteral("FONTSTRIKE")));
    m_surface.setFillColor(m_layout.colour(section, QStringLiteral("FillColor")));
    m_surface.setFontUnderline(m_layout.boolean(section, QStringLiteral("FontUnderline")));
    m_surface.setFontName(m_layout.text(section, QStringLiteral("FontName")));
    m_surface.setFontSize(m_layout.number(section, QStringLiteral("FontSize")));
    m_surface.setCurrentX(m_layout.number(section, QStringLiteral("XXXX")));
    m_surface.setCurrentY(m_layout.number(section, QStringLiteral("YYYY")));
}

void TextItem::print(const QString& section, const QString& text)
{
    applySettings(section);
    m_surface.PrintText(text);
}

void TextItem::print(const QString& section, qint16 number)
{
    applySettings(section);
    m_surface.PrintNumber(number);
}

} // namespace kvl::label
