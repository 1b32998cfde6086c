#pragma once

#include "label/LayoutReader.h"
#include "render/PrintingSurface.h"

#include <QStringList>

namespace kvl::label
{

// The items that the layout fixes and that the model record supplies; each runs for a job
// whose group switch is on.

// Fixed_txt0..Fixed_txt100: the section's own Value, when it is not empty and Print is on.
void printFixedTexts(LayoutReader& layout, render::PrintingSurface& surface);

// Fixed_Img0..Fixed_Img100: the picture file Value under the folder of info.ini, stretched to
// the rectangle XXXX, YYYY, WWWW, HHHH, when Print is on and Value is not empty. A file that
// cannot be loaded fails the job.
void drawFixedImages(LayoutReader& layout, render::PrintingSurface& surface);

// Chg_txt0..Chg_txt<lastFieldIndex>: entry n of the model record, when it is not empty and
// Print is on.
void printChangeableTexts(LayoutReader& layout, render::PrintingSurface& surface,
                          const QStringList& modelFields, qint16 lastFieldIndex);

// Full path of a picture named in the layout: the folder, "/", and the name with backslashes
// read as "/". Each part of the name that has no entry of exactly that name is the one entry
// that matches it ignoring letter case, as for info.ini (folderFile): Logo.PNG names logo.png.
QString picturePath(const QString& folder, const QString& name);

} // namespace kvl::label
