#pragma once

#include "settings/IniParse.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <mutex>
#include <vector>

namespace kvl::settings
{

// The complete bytes of one settings file with the places of its section headers. A value
// of a file that has not changed is then looked up without reading or scanning the file
// again. Every lookup applies the rules of findIniValue to the bytes (the first section of a
// name, the first key in it, trimming, quotes, the cut, the encoding); no value is kept.
class IniIndex
{
public:
    enum class Scan {
        Whole,    // every header found at once: the index may then be shared between threads
        OneLookup // headers looked for only as far as one lookup needs, and none kept that it
                  // passed: for a single lookup, by a single owner
    };

    explicit IniIndex(QByteArray bytes, Scan scan = Scan::Whole);

    IniEncoding encoding() const;
    QString value(QStringView section, QStringView key) const;

private:
    // Offsets from the start of the scanned text, in its units; a file holds at most 16 MB,
    // so 32 bits are enough and keep a file of many short headers small in memory.
    struct Section {
        std::uint32_t lineBegin; // the header's '[': the end of the section before
        std::uint32_t nameBegin;
        std::uint32_t nameEnd;
        std::uint32_t bodyBegin; // just after the header's line
        std::uint32_t nameHash;  // of the name with ASCII letters folded: equal names, equal hash
    };

    // Finds the next header after those already found; false at the end of the text.
    template <typename Unit> bool findNextSection(const Unit* begin, const Unit* end) const;
    template <typename Unit, typename SectionMatch, typename KeyMatch>
    bool findRawValue(const Unit* begin, const Unit* end, std::uint32_t sectionHash,
                      SectionMatch sectionMatches, KeyMatch keyMatches, const Unit*& valueBegin,
                      const Unit*& valueEnd) const;
    QString byteValue(QStringView section, QStringView key) const;
    QString utf16Value(QStringView section, QStringView key) const;

    QByteArray m_bytes;
    bool m_isUtf16 = false;
    QString m_utf16;       // the text of a UTF-16LE file, without its byte order mark
    qsizetype m_start = 0; // where the text of a byte file begins: after a UTF-8 byte order mark
    // Found when first needed: ASCII names with an ASCII value, the usual read, do not
    // depend on it, and telling UTF-8 from CP949 means checking the whole file.
    mutable std::once_flag m_encodingFound;
    mutable IniEncoding m_encoding = IniEncoding::Utf8;
    mutable std::vector<Section> m_sections;
    mutable std::uint32_t m_scanFrom = 0; // where the search for the next header goes on
    mutable std::uint32_t m_nextCr = 0;   // line ends that the search had found ahead
    mutable std::uint32_t m_nextLf = 0;
    mutable bool m_scanned = false; // every header has been found
    bool m_keepSections = true;
};

} // namespace kvl::settings
