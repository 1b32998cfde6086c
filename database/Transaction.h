#pragma once

#include "database/Connection.h"

namespace kvl::database
{

// Runs work in one transaction on the open connection: committed when the work returns, rolled
// back when it throws, and what it threw passed on.
template <typename Work> void inTransaction(Connection& connection, const Work& work)
{
    connection.BeginTrans();
    try {
        work();
        connection.CommitTrans();
    } catch (...) {
        try {
            connection.RollbackTrans();
        } catch (const DatabaseError&) {
            // Closing the connection ends the transaction without its changes anyway.
        }
        throw;
    }
}

} // namespace kvl::database
