#include "render/WarmUp.h"

#include "render/Barcode.h"
#include "render/Fonts.h"

#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <mutex>

namespace kvl::label
{

namespace
{

void warmUp()
{
    installFontSubstitutions();
    QFontDatabase::families();
    // The faces that most layouts name: Korean text in 굴림 (through its stand-in) and Latin
    // text in Arial, regular and bold. Measuring a text opens each face and its shaping
    // tables; the sizes of the label itself are made with its first use.
    for (const QString& family : {QStringLiteral("굴림"), QStringLiteral("Arial")}) {
        for (const bool bold : {false, true}) {
            QFont font(family);
            font.setPointSize(10);
            font.setBold(bold);
            QFontMetricsF(font).boundingRect(QStringLiteral("Pmax 450 W 최대출력"));
        }
    }
    QImage image(64, 32, QImage::Format_Mono);
    image.fill(1);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    // Read back as pictures are read: the image plug-ins that the reader consults are loaded.
    png.close();
    png.open(QIODevice::ReadOnly);
    QImageReader(&png, "png").read();
    encodeBarcode(Symbology::Code128, QStringLiteral("KVL0123456789"));
    QDateTime::currentDateTime().toString(Qt::ISODate);
}

} // namespace

void warmUpRendering()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    static std::once_flag once;
    std::call_once(once, warmUp);
}

} // namespace kvl::label
