/*
 * Hands the picture to the external zbarimg program, waits up to a minute and returns its trimmed
 * UTF-8 output.
 */
#include "tests/support/BarcodeReader.h"

#include <QProcess>

namespace kvl::test
{

QString decodeBarcodes(const QString& picture)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), picture});
    if (!zbar.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace kvl::test
