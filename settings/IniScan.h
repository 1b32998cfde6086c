#pragma once

// The pieces of the settings-file scan: line
// splitting, blanks, name comparison and the cut of values. Internal to kvl_ini.

#include "settings/IniParse.h"

#include <QStringView>

#include <algorithm>
#include <cstring>

namespace kvl::settings::scan
{

using Byte = unsigned char;

// A stretch of the file, in units of its encoding (bytes, or UTF-16 units).
template <typename Unit> struct Range {
    const Unit* begin;
    const Unit* end;
    qsizetype size() const { return end - begin; }
};

// Space, tab, LF, VT, FF, CR and Ctrl-Z: what the profile reader strips around lines,
// names and values.
template <typename Unit> constexpr bool isBlank(Unit c)
{
    return c == ' ' || c == '\t' || (c >= 0x0A && c <= 0x0D) || c == 0x1A;
}

template <typename Unit> constexpr char32_t foldAscii(Unit c)
{
    return (c >= 'A' && c <= 'Z') ? char32_t(c) + 32 : char32_t(c);
}

constexpr bool isCp949Lead(Byte c)
{
    return c >= 0x81 && c <= 0xFE;
}
constexpr bool isCp949Trail(Byte c)
{
    return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x81 && c <= 0xFE);
}

template <typename Unit> Range<Unit> trimLeft(Range<Unit> r)
{
    while (r.begin != r.end && isBlank(*r.begin))
        ++r.begin;
    return r;
}

template <typename Unit> Range<Unit> trimRight(Range<Unit> r)
{
    while (r.end != r.begin && isBlank(r.end[-1]))
        --r.end;
    return r;
}

template <typename Unit> const Unit* find(const Unit* begin, const Unit* end, Unit c)
{
    if constexpr (sizeof(Unit) == 1) {
        if (begin == end) // an empty file has no data pointer, which memchr must not get
            return end;
        const void* hit = std::memchr(begin, c, static_cast<size_t>(end - begin));
        return hit ? static_cast<const Unit*>(hit) : end;
    } else {
        return std::find(begin, end, c);
    }
}

// The last c in [begin, end), or nullptr.
template <typename Unit> const Unit* findLast(const Unit* begin, const Unit* end, Unit c)
{
    for (const Unit* p = end; p != begin; --p) {
        if (p[-1] == c)
            return p - 1;
    }
    return nullptr;
}

// Splits the file into trimmed, non-empty lines. CR and LF each end a line; the next CR
// and the next LF are remembered, so that a file that uses only one of them is still
// scanned once and not once per line.
template <typename Unit> class LineReader
{
public:
    LineReader(const Unit* begin, const Unit* end) : LineReader(begin, end, begin, begin, begin) {}
    // Reads on from `from`, a place where a line begins, of the text [begin, end), with the
    // line ends that an earlier reader of the same text had found (nextCr(), nextLf()).
    LineReader(const Unit* begin, const Unit* end, const Unit* from, const Unit* nextCr,
               const Unit* nextLf)
        : m_begin(begin), m_pos(from), m_end(end), m_nextCr(nextCr), m_nextLf(nextLf)
    {
    }
    const Unit* nextCr() const { return m_nextCr; }
    const Unit* nextLf() const { return m_nextLf; }

    // The next line that begins with '['. Outside the wanted section only headers matter,
    // so the lines between two of them are jumped over, not split.
    bool nextOpening(Range<Unit>& line)
    {
        for (const Unit* p = m_pos; (p = find(p, m_end, Unit('['))) != m_end; ++p) {
            const Unit* q = p;
            while (q != m_begin && isBlank(q[-1]) && q[-1] != '\r' && q[-1] != '\n')
                --q;
            if (q == m_begin || q[-1] == '\r' || q[-1] == '\n') {
                m_pos = p;
                return next(line);
            }
        }
        m_pos = m_end;
        return false;
    }

    // Where the next line is looked for: just after the line last returned.
    const Unit* position() const { return m_pos; }

    bool next(Range<Unit>& line)
    {
        // Leading blanks include the line ends, so empty lines and the LF of CR LF go here.
        while (m_pos != m_end && isBlank(*m_pos))
            ++m_pos;
        if (m_pos == m_end)
            return false;
        const Unit* lineEnd = findLineEnd();
        const Unit* last = lineEnd;
        while (isBlank(last[-1])) // stops at m_pos, which is not blank
            --last;
        line = {m_pos, last};
        m_pos = lineEnd;
        return true;
    }

private:
    const Unit* findLineEnd()
    {
        // m_pos is not blank, so a remembered line end at or before it is used up.
        if (m_nextCr <= m_pos)
            m_nextCr = find(m_pos, m_end, Unit('\r'));
        if (m_nextLf <= m_pos)
            m_nextLf = find(m_pos, m_end, Unit('\n'));
        return std::min(m_nextCr, m_nextLf);
    }

    const Unit* m_begin;
    const Unit* m_pos;
    const Unit* m_end;
    const Unit* m_nextCr;
    const Unit* m_nextLf;
};

// Compares a name of the file with a query name, ignoring ASCII case. In CP949 the second
// byte of a double-byte character may be an ASCII letter: it is compared exactly.
template <typename Unit, typename QueryUnit>
bool sameName(Range<Unit> name, const QueryUnit* query, qsizetype querySize, bool cp949)
{
    if (name.size() != querySize)
        return false;
    for (qsizetype i = 0; i < querySize; ++i) {
        const auto c = name.begin[i];
        const auto q = query[i];
        if (c == q) {
            if constexpr (sizeof(Unit) == 1) {
                if (cp949 && isCp949Lead(c) && i + 1 < querySize) {
                    ++i;
                    if (name.begin[i] != query[i])
                        return false;
                }
            }
            continue;
        }
        if (foldAscii(c) != foldAscii(q))
            return false;
    }
    return true;
}

inline bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

inline bool isAscii(const Byte* p, qsizetype n)
{
    return std::all_of(p, p + n, [](Byte c) { return c < 0x80; });
}

template <typename Unit> Range<Unit> upToNul(Range<Unit> value)
{
    return {value.begin, find(value.begin, value.end, Unit(0))};
}

inline bool startsWithUtf16Bom(QByteArrayView bytes)
{
    return bytes.size() >= 2 && static_cast<Byte>(bytes[0]) == 0xFF &&
           static_cast<Byte>(bytes[1]) == 0xFE;
}

inline bool startsWithUtf8Bom(const Byte* p, qsizetype n)
{
    return n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
}

// Length of the longest run of whole UTF-8 characters within the cut. The file is valid
// UTF-8, so only continuation bytes need stepping over.
inline qsizetype cutUtf8(Range<Byte> value)
{
    if (value.size() <= MaxIniValueBytes)
        return value.size();
    qsizetype n = MaxIniValueBytes;
    while (n > 0 && (value.begin[n] & 0xC0) == 0x80)
        --n;
    return n;
}

inline qsizetype cutCp949(Range<Byte> value)
{
    if (value.size() <= MaxIniValueBytes)
        return value.size();
    qsizetype n = 0;
    while (n < value.size()) {
        const qsizetype step = (isCp949Lead(value.begin[n]) && n + 1 < value.size() &&
                                isCp949Trail(value.begin[n + 1]))
                                   ? 2
                                   : 1;
        if (n + step > MaxIniValueBytes)
            break;
        n += step;
    }
    return n;
}

} // namespace kvl::settings::scan
