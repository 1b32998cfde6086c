// Where the control's line keeps its models.
#include "Korvel.h"

#include "ModelStore.h"

namespace kvl
{

database::ModelStore Korvel::modelStore() const
{
    return database::ModelStore::forFolder(SetPath(), [this](const QString& key) {
        return iniValue(QStringLiteral("Database"), key);
    });
}

} // namespace kvl
