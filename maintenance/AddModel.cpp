#include "maintenance/AddModel.h"

#include "database/Transaction.h"
#include "maintenance/MasterStatements.h"

namespace kvl::maintenance
{

bool addModelOnce(database::Connection& connection, database::Recordset& duplicates,
                  const database::ModelStore& store, const QVariantList& values)
{
    database::openModelConnection(connection, duplicates, store);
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
