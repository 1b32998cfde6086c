// Where the control's line keeps its models.
#include "control/Korvel.h"

#include "common/FolderFiles.h"
#include "database/Connection.h"
#include "database/ModelStore.h"
#include "database/Recordset.h"
#include "settings/IniFile.h"

#include <exception>

namespace kvl
{

database::ModelStore Korvel::modelStore() const
{
    return database::ModelStore::forFolder(SetPath(), [this](const QString& key) {
        return iniValue(QStringLiteral("Database"), key);
    });
}

QString Korvel::modelStoreProblem(const QString& folder)
{
    try {
        const QString ini = iniFilePath(folder);
        const database::ModelStore store =
            database::ModelStore::forFolder(folder, [&ini](const QString& key) {
                return settings::GetIniValue(QStringLiteral("Database"), key, ini);
            });
        // A connection of its own, read only, closed again: the control's is left alone.
        database::Connection connection;
        connection.setMode(database::adModeRead);
        connection.Open(store.connectionString());
        database::Recordset models;
        models.Open(QStringLiteral("SELECT COUNT(*) FROM Master"), connection);
        models.Close();
        connection.Close();
        return QString();
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        return why.isEmpty() ? QStringLiteral("the model store does not answer") : why;
    }
}

} // namespace kvl
