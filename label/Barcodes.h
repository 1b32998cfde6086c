#pragma once

#include "label/LayoutReader.h"
#include "render/PrintingSurface.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace kvl::label
{

// Barcode_0..Barcode_5: the scan's printable data (printableScanData) as barcode text "B{" + data +
// "}B" in the barcode font of the section, followed by the same data as its readable text
// (BarcodeTxt_n) and, when PresentDate_n is flagged on, the date stamp of the clock's time when
// the stamp is printed. Nothing for empty data.
//
// The section's optional key SYMBOLOGY (Code128, Code39, EAN13 or QR, letter case, blanks and
// "-" aside) names the symbology whatever the font: the barcode is then printed in the font of
// that symbology's name ("Code128"), or in the section's FontName when that font stands for
// the same symbology. Without the key the FontName says it (render::symbologyForFont). A
// SYMBOLOGY of any other value, and a barcode font of no symbology known here, fail the job
// with a reason naming the section, the key and the value.
void printBarcodes(LayoutReader& layout, render::PrintingSurface& surface, const QString& scanData,
                   const std::function<QDateTime()>& clock);

// The scan data as barcode and text line carry it: without C0 control characters and DEL (a
// scan's CR LF, at the ends or inside), every other character as the host passed it.
QString printableScanData(const QString& scanData);

// The date stamp: year, month, day, hour (24-hour clock) and minute, "yyyyMMddHHmm".
QString dateStamp(const QDateTime& when);

} // namespace kvl::label
