#include "settings/IniIndex.h"

#include "common/Cp949.h"
#include "settings/IniScan.h"

#include <QtEndian>

#include <optional>

namespace kvl::settings
{

using namespace scan;

namespace
{

// FNV-1a over the units with ASCII letters folded, so that names that compare equal (in any
// of the comparisons of SameName) hash equal.
template <typename Unit> std::uint32_t foldedHash(const Unit* begin, qsizetype size)
{
    std::uint32_t hash = 2166136261u;
    for (qsizetype i = 0; i < size; ++i) {
        hash ^= static_cast<std::uint32_t>(foldAscii(begin[i]));
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

IniIndex::IniIndex(QByteArray bytes, Scan scan)
    : m_bytes(std::move(bytes)), m_keepSections(scan == Scan::Whole)
{
    if (startsWithUtf16Bom(m_bytes)) {
        m_isUtf16 = true;
        std::call_once(m_encodingFound, [this] { m_encoding = IniEncoding::Utf16Le; });
        const qsizetype units = (m_bytes.size() - 2) / 2; // an odd last byte is no character
        m_utf16.resize(units);
        qFromLittleEndian<char16_t>(m_bytes.constData() + 2, units, m_utf16.data());
        m_bytes.clear(); // the text is all that is read from now on
        const auto* begin = reinterpret_cast<const char16_t*>(m_utf16.utf16());
        while (scan == Scan::Whole && findNextSection(begin, begin + units)) {
        }
        return;
    }
    const auto* data = reinterpret_cast<const Byte*>(m_bytes.constData());
    // A UTF-8 byte order mark is skipped only in a UTF-8 file; in a CP949 file the same bytes
    // are text.
    if (startsWithUtf8Bom(data, m_bytes.size()) && encoding() == IniEncoding::Utf8)
        m_start = 3;
    while (scan == Scan::Whole && findNextSection(data + m_start, data + m_bytes.size())) {
    }
}

template <typename Unit> bool IniIndex::findNextSection(const Unit* begin, const Unit* end) const
{
    if (m_scanned)
        return false;
    // The line ends found ahead are kept, so that a text with only one kind of line end is
    // not searched to its end for the other at every header.
    LineReader<Unit> reader(begin, end, begin + m_scanFrom, begin + m_nextCr, begin + m_nextLf);
    Range<Unit> line{};
    bool found = false;
    while (!found && reader.nextOpening(line)) {
        // A line that opens a bracket but never closes it is an ordinary line.
        const Unit* close = findLast(line.begin + 1, line.end, Unit(']'));
        if (!close)
            continue;
        const Range<Unit> name = trimRight(trimLeft(Range<Unit>{line.begin + 1, close}));
        m_sections.push_back({std::uint32_t(line.begin - begin), std::uint32_t(name.begin - begin),
                              std::uint32_t(name.end - begin),
                              std::uint32_t(reader.position() - begin),
                              foldedHash(name.begin, name.size())});
        found = true;
    }
    m_scanFrom = std::uint32_t(reader.position() - begin);
    m_nextCr = std::uint32_t(reader.nextCr() - begin);
    m_nextLf = std::uint32_t(reader.nextLf() - begin);
    m_scanned = !found;
    return found;
}

// The raw value of the key in the first section whose name matches: trimmed, one pair of
// quotes removed, not yet cut. The section's body ends at the next header.
template <typename Unit, typename SectionMatch, typename KeyMatch>
bool IniIndex::findRawValue(const Unit* begin, const Unit* end, std::uint32_t sectionHash,
                            SectionMatch sectionMatches, KeyMatch keyMatches,
                            const Unit*& valueBegin, const Unit*& valueEnd) const
{
    for (std::size_t i = 0;; ++i) {
        if (i == m_sections.size()) {
            // A single lookup keeps no list of the headers it passed, so that a file of
            // countless headers costs no memory beyond its bytes.
            if (!m_keepSections) {
                m_sections.clear();
                i = 0;
            }
            if (!findNextSection(begin, end))
                return false;
        }
        const Section section = m_sections[i];
        if (section.nameHash != sectionHash ||
            !sectionMatches(Range<Unit>{begin + section.nameBegin, begin + section.nameEnd}))
            continue;
        // The body ends at the next header where it is known already.
        const Unit* bodyEnd = i + 1 < m_sections.size() ? begin + m_sections[i + 1].lineBegin : end;
        LineReader<Unit> reader(begin + section.bodyBegin, bodyEnd);
        Range<Unit> line{};
        while (reader.next(line)) {
            if (*line.begin == '[' && findLast(line.begin + 1, line.end, Unit(']')))
                return false; // the next header: only the first section of a name counts
            if (*line.begin == ';')
                continue;
            const Unit* equals = find(line.begin, line.end, Unit('='));
            if (equals == line.end || !keyMatches(trimRight(Range<Unit>{line.begin, equals})))
                continue;
            Range<Unit> value = trimLeft(Range<Unit>{equals + 1, line.end});
            if (value.size() >= 2 && (*value.begin == '"' || *value.begin == '\'') &&
                value.end[-1] == *value.begin) {
                ++value.begin;
                --value.end;
            }
            valueBegin = value.begin;
            valueEnd = value.end;
            return true;
        }
        return false;
    }
}

IniEncoding IniIndex::encoding() const
{
    std::call_once(m_encodingFound, [this] { m_encoding = detectIniEncoding(m_bytes); });
    return m_encoding;
}

QString IniIndex::value(QStringView section, QStringView key) const
{
    return m_isUtf16 ? utf16Value(section, key) : byteValue(section, key);
}

// UTF-16 files: the cut counts their own bytes, 1023 of them, which hold 511 whole units;
// a surrogate pair is never split.
QString IniIndex::utf16Value(QStringView section, QStringView key) const
{
    const auto* begin = reinterpret_cast<const char16_t*>(m_utf16.utf16());
    const char16_t* valueBegin = nullptr;
    const char16_t* valueEnd = nullptr;
    if (!findRawValue(
            begin, begin + m_utf16.size(), foldedHash(section.utf16(), section.size()),
            [&](Range<char16_t> name) {
                return sameName(name, section.utf16(), section.size(), false);
            },
            [&](Range<char16_t> name) { return sameName(name, key.utf16(), key.size(), false); },
            valueBegin, valueEnd))
        return QString();
    const Range<char16_t> value = upToNul(Range<char16_t>{valueBegin, valueEnd});
    qsizetype n = std::min(value.size(), MaxIniValueBytes / qsizetype(sizeof(char16_t)));
    if (n < value.size() && QChar::isHighSurrogate(value.begin[n - 1]) &&
        QChar::isLowSurrogate(value.begin[n]))
        --n;
    return QString(reinterpret_cast<const QChar*>(value.begin), n);
}

QString IniIndex::byteValue(QStringView section, QStringView key) const
{
    const auto* data = reinterpret_cast<const Byte*>(m_bytes.constData());
    const Byte* const begin = data + m_start;
    const Byte* const end = data + m_bytes.size();
    const Byte* valueBegin = nullptr;
    const Byte* valueEnd = nullptr;

    // UTF-8 and CP949 agree on every ASCII byte, and neither uses one inside a multi-byte
    // character for a blank, bracket, '=', ';' or quote: ASCII names are compared the same
    // way in both.
    bool found = false;
    if (isAscii(section) && isAscii(key)) {
        found = findRawValue(
            begin, end, foldedHash(section.utf16(), section.size()),
            [&](Range<Byte> name) {
                return sameName(name, section.utf16(), section.size(), false);
            },
            [&](Range<Byte> name) { return sameName(name, key.utf16(), key.size(), false); },
            valueBegin, valueEnd);
    } else {
        const bool cp949 = encoding() == IniEncoding::Cp949;
        const std::optional<QByteArray> sectionBytes =
            cp949 ? kvl::encodeCp949(section) : std::optional<QByteArray>(section.toUtf8());
        const std::optional<QByteArray> keyBytes =
            cp949 ? kvl::encodeCp949(key) : std::optional<QByteArray>(key.toUtf8());
        if (!sectionBytes || !keyBytes)
            return QString(); // a name that the file's encoding cannot hold is in no file
        const auto* s = reinterpret_cast<const Byte*>(sectionBytes->constData());
        const auto* k = reinterpret_cast<const Byte*>(keyBytes->constData());
        found = findRawValue(
            begin, end, foldedHash(s, sectionBytes->size()),
            [&](Range<Byte> name) { return sameName(name, s, sectionBytes->size(), cp949); },
            [&](Range<Byte> name) { return sameName(name, k, keyBytes->size(), cp949); },
            valueBegin, valueEnd);
    }
    if (!found)
        return QString();

    const Range<Byte> value = upToNul(Range<Byte>{valueBegin, valueEnd});
    const qsizetype head = std::min(value.size(), MaxIniValueBytes);
    if (isAscii(value.begin, head))
        return QString::fromLatin1(reinterpret_cast<const char*>(value.begin), head);
    if (encoding() == IniEncoding::Utf8)
        return QString::fromUtf8(reinterpret_cast<const char*>(value.begin), cutUtf8(value));
    return kvl::decodeCp949(QByteArrayView(value.begin, cutCp949(value)));
}

} // namespace kvl::settings
