#pragma once

#include "label/LabelHost.h"

#include <QString>

#include <stdexcept>

namespace kvl::label
{

// A layout value that the running item needs but cannot use: the label job fails.
class LayoutError : public std::runtime_error
{
public:
    explicit LayoutError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// Reads the label sections of info.ini through the host, one value at the moment of use, and
// converts it. In a label request the values all come from the request's one version of the
// file. The converting reads throw LayoutError for a missing or bad value.
class LayoutReader
{
public:
    explicit LayoutReader(LabelHost& host) : m_host(host) {}

    QString text(const QString& section, const QString& key);
    // Switch rule: on only for "TRUE" in any letter case; a missing key is off.
    bool switchOn(const QString& section, const QString& key = QStringLiteral("Value"));
    bool boolean(const QString& section, const QString& key);
    float number(const QString& section, const QString& key);
    qint32 colour(const QString& section, const QString& key);
    // A flag key: empty is off; otherwise read again and converted to a boolean.
    bool flagOn(const QString& section, const QString& key = QStringLiteral("Print"));

    // Folder of info.ini; pictures are found relative to it.
    QString folder() const { return m_host.folder(); }

private:
    LabelHost& m_host;
};

// Name of item n of a numbered section: the base name followed by n in decimal.
QString numberedSection(const QString& base, int n);

} // namespace kvl::label
