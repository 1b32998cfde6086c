#pragma once

#include "settings/IniSnapshot.h"

#include <QString>

#include <stdexcept>

namespace kvl::settings
{

// The settings file cannot be used for the request; what() tells why.
class SettingsFileError : public std::runtime_error
{
public:
    explicit SettingsFileError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

// One label request's version of its settings file: while the object lives, the request's
// reads of that file on this thread (requestIniValue) all come from the one version taken
// when it was made, and cost no look at the file. Reads of other files, and GetIniValue
// itself, go to the file as always. Requests nest (an inner one for the same file takes a
// version of its own); each must end on the thread that made it, in reverse order.
class IniRequest
{
public:
    explicit IniRequest(const QString& file, const SettleRule& rule = SettleRule());
    ~IniRequest();
    IniRequest(const IniRequest&) = delete;
    IniRequest& operator=(const IniRequest&) = delete;

    const IniSnapshot& snapshot() const { return m_snapshot; }

private:
    friend const IniSnapshot* requestSnapshot(const QString& file);
    IniSnapshot m_snapshot;
    const IniRequest* m_outer;
};

// The version of file that the innermost running request of this thread took; null outside
// any request for file.
const IniSnapshot* requestSnapshot(const QString& file);

// A value as a request reads it: from the request's version of file, else (outside a request,
// or when the file gave no complete version) from the file at this moment, as GetIniValue.
QString requestIniValue(const QString& section, const QString& key, const QString& file);

// Throws SettingsFileError with the reason when file cannot be used: the request's version of
// it is no settings file or did not settle, or, outside a request, no settings file is there.
void requireSettingsFile(const QString& file);

} // namespace kvl::settings
