#include "maintenance/AddModel.h"

#include "database/Transaction.h"
#include "maintenance/MasterStatements.h"

namespace kvl::maintenance
{

bool addModelOnce(database::Connection& connection, database::Recordset& duplicates,
                  const database::ModelStore& store, const QVariantList& values)
{
    if (connection.State() == database::adStateOpen)
        connection.Close();
    if (duplicates.State() == database::adStateOpen)
        duplicates.Close();
    connection.setConnectionString(store.connectionString());
    connection.setMode(database::adModeReadWrite);
    connection.setBusyWait(store.busyWait());
    connection.Open(QString(), QString(), QString(), -1);
    bool inserted = false;
    // On the file the transaction takes the write lock before the test.
    database::inTransaction(connection, [&] {
        duplicates.Open(duplicateTestSql(store.dialect()), connection, database::adOpenStatic,
                        database::adLockOptimistic, -1, {values.value(0)});
        if (duplicates.RecordCount() > 0)
            return;
        database::Recordset insert;
        insert.Open(insertSql(), connection, database::adOpenStatic, database::adLockOptimistic, -1,
                    values);
        inserted = true;
    });
    return inserted;
}

} // namespace kvl::maintenance
