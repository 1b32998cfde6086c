#pragma once

#include "database/Connection.h"

namespace kvl::modeltools
{

// A model file that cannot be created or imported. line() is the line of the models file at
// fault, 0 when the fault is not tied to a line.
class ModelFileError : public database::DatabaseError
{
public:
    ModelFileError(const QString& what, int line) : database::DatabaseError(what), m_line(line) {}
    int line() const { return m_line; }

private:
    int m_line = 0;
};

} // namespace kvl::modeltools
