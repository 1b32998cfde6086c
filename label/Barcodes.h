#pragma once

#include "label/LayoutReader.h"
#include "render/PrintingSurface.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace kvl::label
{

// Barcode_0..Barcode_5: the scan data as barcode text "B{" + scanData + "}B" in the barcode
// font of the section, followed by its readable text (BarcodeTxt_n) and, when PresentDate_n
// is flagged on, the date stamp of the clock's time when the stamp is printed. Nothing for an
// empty scanData.
void printBarcodes(LayoutReader& layout, render::PrintingSurface& surface, const QString& scanData,
                   const std::function<QDateTime()>& clock);

// The date stamp: year, month, day, hour (24-hour clock) and minute, "yyyyMMddHHmm".
QString dateStamp(const QDateTime& when);

} // namespace kvl::label
