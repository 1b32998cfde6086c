#include "maintenance/ResizeRule.h"

namespace kvl::maintenance
{

std::optional<ResizedLayout> resizeLayout(float outerWidth, float outerHeight)
{
    ResizedLayout l;
    l.frame1Width = outerWidth - 200.0f;
    l.frame1Height = outerHeight - 500.0f;
    l.gridWidth = l.frame1Width - 350.0f;
    l.shapeWidth = l.frame1Width - 350.0f;
    l.textWidth = l.shapeWidth - 2900.0f;
    l.frame3Left = l.gridWidth - 4320.0f;
    l.frame1Left = (outerWidth - l.frame1Width) / 2.0f - 50.0f;
    l.frame1Top = (outerHeight - l.frame1Height) / 2.0f - 300.0f;
    // Frame3's Left may go negative (the search bar slides out to the left); a negative size
    // cannot be given to a control at all.
    if (l.frame1Width < 0 || l.frame1Height < 0 || l.gridWidth < 0 || l.shapeWidth < 0 ||
        l.textWidth < 0)
        return std::nullopt;
    return l;
}

} // namespace kvl::maintenance
