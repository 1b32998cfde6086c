#pragma once

#include <QLineF>
#include <QRectF>
#include <QSize>
#include <QString>

namespace kvl::render
{

// How far an item may reach past the printable area, in device dots: rounding to whole dots
// and a glyph's antialiased edge stay within it, a cut mark does not.
inline constexpr double StockToleranceDots = 1.0;

// Where a straight line reaches, in device pixels: its ends extended by half the pen width (the
// square caps) and half the width to either side.
QRectF lineReach(const QLineF& line, double penWidth);

// Throws SurfaceError naming the item (e.g. `text "Pmax 450 W"`) when reach (device pixels)
// lies outside (0,0)-(stock) by more than StockToleranceDots on any side; the reason gives the
// reach and the stock in millimetres at dpi. An empty reach (nothing drawn) always fits.
void requireOnStock(const QString& item, const QRectF& reach, QSize stock, double dpi);

// The reason requireOnStock gives, without the check.
QString offStockReason(const QString& item, const QRectF& reach, QSize stock, double dpi);

// The item names of the reasons.
QString textItemName(const QString& text);
QString lineItemName(const QLineF& lineTwips);

} // namespace kvl::render
