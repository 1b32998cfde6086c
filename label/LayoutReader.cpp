#include "label/LayoutReader.h"

#include "common/ValueText.h"

namespace kvl::label
{

namespace
{

[[noreturn]] void fail(const QString& section, const QString& key, const QString& value,
                       const char* kind)
{
    throw LayoutError(
        QStringLiteral("[%1] %2=\"%3\" is not a %4").arg(section, key, value, QLatin1String(kind)));
}

// The value converted, or the job's failure naming the key.
template <typename Convert>
auto converted(const QString& section, const QString& key, const QString& value, Convert convert,
               const char* kind)
{
    const auto result = convert(value);
    if (!result)
        fail(section, key, value, kind);
    return *result;
}

} // namespace

QString LayoutReader::text(const QString& section, const QString& key)
{
    return m_host.iniValue(section, key);
}

bool LayoutReader::switchOn(const QString& section, const QString& key)
{
    return isSwitchOn(text(section, key));
}

bool LayoutReader::boolean(const QString& section, const QString& key)
{
    return converted(section, key, text(section, key), toBoolean, "boolean");
}

float LayoutReader::number(const QString& section, const QString& key)
{
    return converted(section, key, text(section, key), toSingle, "number");
}

qint32 LayoutReader::colour(const QString& section, const QString& key)
{
    return converted(section, key, text(section, key), toColour, "colour");
}

bool LayoutReader::flagOn(const QString& section, const QString& key)
{
    if (text(section, key).isEmpty())
        return false;
    return boolean(section, key);
}

QString numberedSection(const QString& base, int n)
{
    return base + QString::number(n);
}

} // namespace kvl::label
