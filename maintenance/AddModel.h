#pragma once

#include "database/Connection.h"
#include "database/ModelStore.h"
#include "database/Recordset.h"

#include <QVariantList>

namespace kvl::maintenance
{

// The window's Add as one step on the store: the duplicate test of the model (values.first())
// and, when it finds none, the insert of the nine values, in one write transaction. On a file,
// whether or not it has the unique index on Model, no other writer comes between the test and
// the insert, so two windows adding the same model store it once. The connection is opened on
// the store afresh, read and write; the recordset holds the duplicate test's rows afterwards.
// Returns whether the model was inserted. Throws DatabaseError (DuplicateKeyError when the
// server's index refuses the insert); the transaction then leaves the table as it was.
bool addModelOnce(database::Connection& connection, database::Recordset& duplicates,
                  const database::ModelStore& store, const QVariantList& values);

} // namespace kvl::maintenance
