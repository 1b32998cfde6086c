#pragma once

#include <QImage>
#include <QSizeF>

namespace kvl::tools
{

// The page of the station's picture of a label: room for the larger label stocks (6 x 8 in).
QSizeF labelPicturePage();

// Its resolution: the printer's own dots, so that its barcode has the bars the label has (they
// are snapped to whole dots); never above 300 dpi, where the window shows no more and the
// picture would only cost the label time. 203 dpi without a default printer.
double labelPictureDpi();

// The part of a label picture that holds the label: what is not white, with a small margin;
// the whole picture when all of it is white.
QImage labelInk(const QImage& page);

} // namespace kvl::tools
