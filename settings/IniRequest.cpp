#include "settings/IniRequest.h"

#include "settings/IniFile.h"

namespace kvl::settings
{

namespace
{

thread_local const IniRequest* t_innermost = nullptr;

QString notASettingsFile(const QString& file)
{
    return QStringLiteral("%1 is missing, or is no regular file of at most %2 bytes")
        .arg(file)
        .arg(MaxIniFileBytes);
}

} // namespace

IniRequest::IniRequest(const QString& file, const SettleRule& rule)
    : m_snapshot(IniSnapshot::take(file, rule)), m_outer(t_innermost)
{
    t_innermost = this;
}

IniRequest::~IniRequest()
{
    t_innermost = m_outer;
}

const IniSnapshot* requestSnapshot(const QString& file)
{
    for (const IniRequest* request = t_innermost; request; request = request->m_outer) {
        if (request->m_snapshot.file() == file)
            return &request->m_snapshot;
    }
    return nullptr;
}

QString requestIniValue(const QString& section, const QString& key, const QString& file)
{
    const IniSnapshot* snapshot = requestSnapshot(file);
    if (snapshot && snapshot->settled())
        return snapshot->value(section, key);
    // An unsettled file fails the label (requireSettingsFile); what is read before that is
    // read as outside a request.
    return GetIniValue(section, key, file);
}

void requireSettingsFile(const QString& file)
{
    if (const IniSnapshot* snapshot = requestSnapshot(file)) {
        if (!snapshot->settled())
            throw SettingsFileError(snapshot->unsettledReason());
        if (!snapshot->found())
            throw SettingsFileError(notASettingsFile(file));
        return;
    }
    if (!isSettingsFile(file))
        throw SettingsFileError(notASettingsFile(file));
}

} // namespace kvl::settings
