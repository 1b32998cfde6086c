#include "render/StockFit.h"

#include "render/PrintingSurface.h"

#include <cmath>

namespace kvl::render
{

namespace
{

constexpr double MmPerInch = 25.4;
constexpr double TwipsPerMm = 1440.0 / MmPerInch;

QString mm(double pixels, double dpi)
{
    return QString::number(pixels / dpi * MmPerInch, 'f', 1);
}

// Longer texts are cut in the reason: the start names the item well enough.
constexpr qsizetype MaxShownChars = 40;

} // namespace

QRectF lineReach(const QLineF& line, double penWidth)
{
    const double half = penWidth / 2.0;
    const double length = line.length();
    if (!(length > 0.0))
        return QRectF(line.p1() - QPointF(half, half), QSizeF(penWidth, penWidth));
    // Along the line and across it, each half a pen width long.
    const QPointF along = (line.p2() - line.p1()) * (half / length);
    const QPointF across(-along.y(), along.x());
    const QPointF corners[] = {line.p1() - along + across, line.p1() - along - across,
                               line.p2() + along + across, line.p2() + along - across};
    double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
    for (const QPointF& c : corners) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QString offStockReason(const QString& item, const QRectF& reach, QSize stock, double dpi)
{
    return QStringLiteral("%1 reaches %2..%3 mm across and %4..%5 mm down, outside the %6 x %7 mm "
                          "label stock")
        .arg(item, mm(reach.left(), dpi), mm(reach.right(), dpi), mm(reach.top(), dpi),
             mm(reach.bottom(), dpi), mm(stock.width(), dpi), mm(stock.height(), dpi));
}

void requireOnStock(const QString& item, const QRectF& reach, QSize stock, double dpi)
{
    if (reach.isEmpty())
        return;
    const double t = StockToleranceDots;
    if (reach.left() < -t || reach.top() < -t || reach.right() > stock.width() + t ||
        reach.bottom() > stock.height() + t)
        throw SurfaceError(offStockReason(item, reach, stock, dpi));
}

QString textItemName(const QString& text)
{
    QString shown = text;
    if (shown.size() > MaxShownChars)
        shown = shown.left(MaxShownChars) + QStringLiteral("...");
    return QStringLiteral("text \"%1\"").arg(shown);
}

QString lineItemName(const QLineF& lineTwips)
{
    const auto at = [](QPointF p) {
        return QStringLiteral("%1,%2")
            .arg(p.x() / TwipsPerMm, 0, 'f', 1)
            .arg(p.y() / TwipsPerMm, 0, 'f', 1);
    };
    return QStringLiteral("line from %1 to %2 mm").arg(at(lineTwips.p1()), at(lineTwips.p2()));
}

} // namespace kvl::render
