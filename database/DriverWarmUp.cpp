#include "database/DriverWarmUp.h"

#include <QSqlDatabase>

#include <mutex>

namespace kvl::database
{

void warmUpDriver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString name = QStringLiteral("kvl-driver-warm-up");
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        QSqlDatabase::removeDatabase(name);
    });
}

} // namespace kvl::database
