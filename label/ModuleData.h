#pragma once

#include "label/LayoutReader.h"
#include "render/PrintingSurface.h"

#include <QString>

namespace kvl::label
{

// The module's own data items; each runs for a job whose switch and condition hold.

// Most glass IDs that one label prints.
constexpr qint16 kMaxGlassIds = 20;

// Prints the glass IDs of glassId, each closed by ";", in order with the sections GlassID_0,
// GlassID_1, ..., at most kMaxGlassIds; an empty ID counts. Each printed ID is removed from
// glassId at once, so afterwards it holds only what was not printed: text after the last ";"
// and the IDs beyond the limit. Returns the number printed.
qint16 printGlassIds(LayoutReader& layout, render::PrintingSurface& surface, QString& glassId);

// The total weight, unchanged (blanks included), with section TotalWeight.
void printTotalWeight(LayoutReader& layout, render::PrintingSurface& surface,
                      const QString& totalWeight);

// The number of glass IDs printed, as a number, with section GlassTotal_Qty.
void printGlassTotal(LayoutReader& layout, render::PrintingSurface& surface, qint16 glassCount);

} // namespace kvl::label
