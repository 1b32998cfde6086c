#pragma once

#include <QString>

#include <stdexcept>

namespace kvl::serial
{

// A value read from info.ini or from the printer that cannot be converted as required (a
// port number, a Boolean switch, a status reply with too few fields).
class ValueError : public std::runtime_error
{
public:
    explicit ValueError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

} // namespace kvl::serial
