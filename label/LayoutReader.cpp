#include "LayoutReader.h"

#include "LayoutValues.h"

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

} // namespace

QString LayoutReader::text(const QString& section, const QString& key)
{
    return m_host.iniValue(section, key);
}

bool LayoutReader::switchOn(const QString& section, const QString& key)
{
    return IsSwitchOn(text(section, key));
}

bool LayoutReader::boolean(const QString& section, const QString& key)
{
    const QString value = text(section, key);
    const auto result = ToBoolean(value);
    if (!result)
        fail(section, key, value, "boolean");
    return *result;
}

float LayoutReader::number(const QString& section, const QString& key)
{
    const QString value = text(section, key);
    const auto result = ToNumber(value);
    if (!result)
        fail(section, key, value, "number");
    return *result;
}

qint32 LayoutReader::colour(const QString& section, const QString& key)
{
    const QString value = text(section, key);
    const auto result = ToColour(value);
    if (!result)
        fail(section, key, value, "colour");
    return *result;
}

bool LayoutReader::flagOn(const QString& section, const QString& key)
{
    if (text(section, key).isEmpty())
        return false;
    return boolean(section, key);
}

QString NumberedSection(const QString& base, int n)
{
    return base + QString::number(n);
}

} // namespace kvl::label
