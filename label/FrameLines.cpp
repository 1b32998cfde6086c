#include "label/FrameLines.h"

#include <array>

namespace kvl::label
{

namespace
{

struct Line {
    float x1, y1, x2, y2;
};

constexpr std::array<Line, 4> kOutside{{
    {100, 150, 5170, 150},
    {100, 7150, 5170, 7150},
    {100, 150, 100, 7150},
    {5170, 150, 5170, 7150},
}};

constexpr std::array<Line, 4> kMain{{
    {250, 2050, 5020, 2050},
    {250, 4800, 5020, 4800},
    {250, 2050, 250, 4800},
    {5020, 2050, 5020, 4800},
}};

constexpr std::array<Line, 6> kFixedTextRules{{
    {400, 2760, 4000, 2760},
    {400, 3060, 4000, 3060},
    {400, 3360, 4000, 3360},
    {400, 3660, 4000, 3660},
    {400, 3960, 4000, 3960},
    {400, 4260, 4000, 4260},
}};

constexpr std::array<Line, 4> kWarning{{
    {250, 4950, 5020, 4950},
    {250, 7100, 5020, 7100},
    {250, 4950, 250, 7100},
    {5020, 4950, 5020, 7100},
}};

constexpr std::array<Line, 7> kGlassId{{
    {200, 4850, 5070, 4850},
    {200, 6070, 5070, 6070},
    {200, 6600, 5070, 6600},
    {200, 7100, 5070, 7100},
    {200, 4850, 200, 7100},
    {5070, 4850, 5070, 7100},
    {2600, 6600, 2600, 7100},
}};

template <size_t N>
void drawGroup(LayoutReader& layout, render::PrintingSurface& surface, const char* section,
               const std::array<Line, N>& lines)
{
    if (!layout.switchOn(QLatin1String(section)))
        return;
    for (const Line& l : lines)
        surface.DrawLine(l.x1, l.y1, l.x2, l.y2, 0);
}

} // namespace

void drawFrameLines(LayoutReader& layout, render::PrintingSurface& surface)
{
    // The line widths are set whether or not the group after them is on, so a later group
    // always gets its own width.
    surface.setDrawWidth(2);
    drawGroup(layout, surface, "Outside_LinePrint", kOutside);
    drawGroup(layout, surface, "Main_LinePrint", kMain);
    drawGroup(layout, surface, "FixedTxt_LinePrint", kFixedTextRules);
    surface.setDrawWidth(5);
    drawGroup(layout, surface, "Warning_LinePrint", kWarning);
    surface.setDrawWidth(2);
    drawGroup(layout, surface, "GlassIDLine_Print", kGlassId);
}

} // namespace kvl::label
