#pragma once

#include "label/LabelHost.h"
#include "render/PrintingSurface.h"

#include <QString>
#include <QStringList>

namespace kvl::label
{

// The highest index of the list, probing indexes 0..100 (-1 for an empty list).
qint16 LastFieldIndex(const QStringList& modelFields);

// Prints one module label. The outcome is the host's error code: untouched when the label
// was sent, "12" / a printer condition list / "100" otherwise (raised through the host).
// GlassID is consumed in place as the glass IDs are printed.
void PrintLabel(LabelHost& host, render::PrintingSurface& surface, const QStringList& modelFields,
                const QString& scanData, const qint16& prnQty, QString& glassId,
                const QString& totalWeight);

// Lays the line's label out once with stand-in module data on surface.rehearsal() and keeps
// nothing: what the first module's label would otherwise wait for (its fonts at their sizes,
// shaping tables, pictures, the barcode encoder, the printer's page) is then ready. Runs no
// printer status check, raises no code through the host and throws nothing: a layout that
// cannot be rehearsed is one that the label itself reports.
void RehearseLabel(LabelHost& host, const render::PrintingSurface& surface);

} // namespace kvl::label
