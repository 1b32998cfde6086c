#pragma once

#include "label/LayoutReader.h"
#include "render/PrintingSurface.h"

namespace kvl::label
{

// The fixed rules and boxes of the label, for a job whose master switch Fixed_Line is on: the
// outer border, the main box, the fixed-text rules, the warning box and the glass-ID box, each
// group under its own switch. The coordinates are part of the label design, not of info.ini.
void drawFrameLines(LayoutReader& layout, render::PrintingSurface& surface);

} // namespace kvl::label
