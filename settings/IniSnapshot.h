#pragma once

#include "settings/IniIndex.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <memory>

namespace kvl::settings
{

// How a complete version of a settings file is told from one caught in the middle of a save.
struct SettleRule {
    // Two reads at least this far apart must find the same stamp and the same bytes. An
    // in-place save (truncate, then write) that pauses no longer than this between its steps
    // is never taken half done.
    std::chrono::milliseconds apart{20};
    // Longest time spent looking for such a version; after it the file keeps changing.
    std::chrono::milliseconds bound{1000};
};

// One complete version of a settings file, taken once and read as often as needed: every
// value comes from the same bytes, whatever happens to the file meanwhile.
//
// A version is complete when nothing wrote to the file while it was read (the same stamp
// before and after, every byte that the stamp gives) and the file was quiet around the read:
// either its last write and change lie the racy window (2 s) before the read on a local file
// system with nanosecond stamps (then one read, or none while the kept bytes of the file are
// still its bytes), or a second read SettleRule::apart later finds the same stamp and the
// same bytes. An empty or shortened file between the truncate and the write of a save is
// therefore used only when it stays so for SettleRule::apart. A file that gives no such
// version within SettleRule::bound is unsettled.
class IniSnapshot
{
public:
    // Takes the version of file; waits up to rule.bound for a file that is being changed.
    // Never throws: a missing or unreadable file gives a snapshot of no settings file.
    static IniSnapshot take(const QString& file, const SettleRule& rule = SettleRule());

    const QString& file() const { return m_file; }
    // A settings file was there (a regular file within the size cap), and it settled.
    bool found() const { return m_index != nullptr; }
    // Why no complete version was taken; empty when one was (also when no file was there).
    const QString& unsettledReason() const { return m_unsettled; }
    bool settled() const { return m_unsettled.isEmpty(); }

    // By the rules of GetIniValue, from this version; "" when no settings file was there.
    QString value(QStringView section, QStringView key) const;

private:
    IniSnapshot(QString file, std::shared_ptr<const IniIndex> index, QString unsettled)
        : m_file(std::move(file)), m_index(std::move(index)), m_unsettled(std::move(unsettled))
    {
    }

    QString m_file;
    std::shared_ptr<const IniIndex> m_index;
    QString m_unsettled;
};

} // namespace kvl::settings
