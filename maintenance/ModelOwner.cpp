#include "maintenance/ModelOwner.h"

#include "common/FolderFiles.h"

#include "database/ModelStore.h"

namespace kvl::maintenance
{

database::ModelStore ModelOwner::modelStore() const
{
    return database::ModelStore::file(modelDatabasePath(SetPath()));
}

} // namespace kvl::maintenance
