// Where the control's line keeps its models.
#include "control/Korvel.h"

#include "database/ModelStore.h"

namespace kvl
{

database::ModelStore Korvel::modelStore() const
{
    return database::ModelStore::forFolder(SetPath(), [this](const QString& key) {
        return iniValue(QStringLiteral("Database"), key);
    });
}

} // namespace kvl
