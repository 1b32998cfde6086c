// Where the control's line keeps its models.
#include "Korvel.h"

#include "ModelStore.h"

namespace kvl
{

database::ModelStore Korvel::modelStore() const
{
    return database::ModelStore::forFolder(
        SetPath(), iniValue(QStringLiteral("Database"), QStringLiteral("Driver")),
        iniValue(QStringLiteral("Database"), QStringLiteral("Service")));
}

} // namespace kvl
