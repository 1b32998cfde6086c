#include "common/Cp949.h"

#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace kvl
{

namespace
{

// QString's own unit order, so that iconv writes straight into a QString.
constexpr const char* HostUtf16 =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

constexpr char16_t ReplacementCharacter = 0xFFFD;

// One iconv descriptor per thread and direction: opening one costs more than decoding a
// typical value, and a descriptor must not be shared between threads.
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get()
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        return m_cd;
    }

private:
    iconv_t m_cd;
};

Converter& cp949Decoder()
{
    static thread_local Converter converter(HostUtf16, "CP949");
    return converter;
}

Converter& cp949Encoder()
{
    static thread_local Converter converter("CP949", HostUtf16);
    return converter;
}

QString decodeAsciiOnly(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        out[i] = c < 0x80 ? QChar(c) : QChar(ReplacementCharacter);
    }
    return out;
}

} // namespace

QString decodeCp949(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    Converter& decoder = cp949Decoder();
    if (!decoder.valid())
        return decodeAsciiOnly(bytes);

    // Every character of CP949 is one or two bytes and one UTF-16 unit, and a skipped byte
    // becomes one replacement unit: the text never has more units than there are bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* const outBegin = reinterpret_cast<char*>(out.data());
    char* outPos = outBegin;
    size_t outLeft = static_cast<size_t>(bytes.size()) * sizeof(char16_t);
    iconv_t cd = decoder.get();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPos, &outLeft) != static_cast<size_t>(-1))
            break;
        if ((errno != EILSEQ && errno != EINVAL) || outLeft < sizeof(char16_t))
            break;
        const char16_t replacement = ReplacementCharacter;
        std::memcpy(outPos, &replacement, sizeof replacement);
        outPos += sizeof replacement;
        outLeft -= sizeof replacement;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate((outPos - outBegin) / qsizetype(sizeof(char16_t)));
    return out;
}

std::optional<QByteArray> encodeCp949(QStringView text)
{
    if (text.isEmpty())
        return QByteArray();
    Converter& encoder = cp949Encoder();
    if (!encoder.valid())
        return std::nullopt;

    QByteArray out(text.size() * 2, Qt::Uninitialized); // at most two bytes per character
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.data()));
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    char* outPos = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    if (iconv(encoder.get(), &in, &inLeft, &outPos, &outLeft) == static_cast<size_t>(-1) ||
        inLeft != 0)
        return std::nullopt;
    out.truncate(outPos - out.data());
    return out;
}

} // namespace kvl
