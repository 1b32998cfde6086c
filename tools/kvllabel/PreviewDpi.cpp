#include "PreviewDpi.h"

#include "print/PrinterPage.h"

namespace kvl::tools
{

std::optional<double> previewDpi(const std::optional<QString>& value, QString* error)
{
    if (!value)
        return 300.0;
    if (value->compare(QLatin1String("printer"), Qt::CaseInsensitive) == 0) {
        const std::optional<double> dpi = print::defaultPrinterDpi();
        if (!dpi)
            *error = QStringLiteral("--dpi printer: no default printer whose resolution is known");
        return dpi;
    }
    bool ok = false;
    const double dpi = value->toDouble(&ok);
    if (!ok || !(dpi >= 50.0 && dpi <= 1200.0)) {
        *error = QStringLiteral("--dpi needs a resolution from 50 to 1200 or \"printer\"");
        return std::nullopt;
    }
    return dpi;
}

} // namespace kvl::tools
