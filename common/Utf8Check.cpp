#include "common/Utf8Check.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KVL_UTF8_AVX2 1
#include <immintrin.h>
#endif

namespace kvl::control
{

namespace
{

using Byte = unsigned char;

#if KVL_UTF8_AVX2

// A file is read as UTF-8 only when all of it is valid UTF-8, so a Korean text in a UTF-8
// file costs a check of the whole file; with AVX2 that check runs 32 bytes at a time. It
// classifies every byte with its predecessor through three 16-entry tables (the high and
// low nibble of the previous byte, the high nibble of this one); each bit of the result is
// one kind of error, set only when all three tables agree.

constexpr Byte TooShort = 1 << 0;  // a lead or ASCII where a continuation must be
constexpr Byte TooLong = 1 << 1;   // a continuation after ASCII
constexpr Byte Overlong3 = 1 << 2; // E0 followed by 80..9F
constexpr Byte TooLarge = 1 << 3;  // F4 90.., F5.. and above
constexpr Byte Surrogate = 1 << 4; // ED followed by A0..BF
constexpr Byte Overlong2 = 1 << 5; // C0, C1
constexpr Byte TooLarge1000 = 1 << 6;
constexpr Byte Overlong4 = 1 << 6; // F0 followed by 80..8F
constexpr Byte TwoConts = 1 << 7;  // a continuation after a continuation
constexpr Byte Carry = TooShort | TooLong | TwoConts;

__attribute__((target("avx2"))) inline __m256i Table(Byte b0, Byte b1, Byte b2, Byte b3, Byte b4,
                                                     Byte b5, Byte b6, Byte b7, Byte b8, Byte b9,
                                                     Byte b10, Byte b11, Byte b12, Byte b13,
                                                     Byte b14, Byte b15)
{
    return _mm256_setr_epi8(char(b0), char(b1), char(b2), char(b3), char(b4), char(b5), char(b6),
                            char(b7), char(b8), char(b9), char(b10), char(b11), char(b12),
                            char(b13), char(b14), char(b15), char(b0), char(b1), char(b2), char(b3),
                            char(b4), char(b5), char(b6), char(b7), char(b8), char(b9), char(b10),
                            char(b11), char(b12), char(b13), char(b14), char(b15));
}

__attribute__((target("avx2"))) inline __m256i HighNibble(__m256i v)
{
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// The bytes of input shifted back by N, the gap filled from the end of previous.
template <int N>
__attribute__((target("avx2"))) inline __m256i Previous(__m256i input, __m256i previous)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) __m256i BlockErrors(__m256i input, __m256i previous)
{
    const __m256i prev1 = Previous<1>(input, previous);
    const __m256i byte1High = _mm256_shuffle_epi8(
        Table(TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TwoConts,
              TwoConts, TwoConts, TwoConts, TooShort | Overlong2, TooShort,
              TooShort | Overlong3 | Surrogate, TooShort | TooLarge | TooLarge1000 | Overlong4),
        HighNibble(prev1));
    const __m256i byte1Low = _mm256_shuffle_epi8(
        Table(Carry | Overlong3 | Overlong2 | Overlong4, Carry | Overlong2, Carry, Carry,
              Carry | TooLarge, Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
              Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
              Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
              Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
              Carry | TooLarge | TooLarge1000 | Surrogate, Carry | TooLarge | TooLarge1000,
              Carry | TooLarge | TooLarge1000),
        _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
    const __m256i byte2High = _mm256_shuffle_epi8(
        Table(TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort,
              TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge1000 | Overlong4,
              TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge,
              TooLong | Overlong2 | TwoConts | Surrogate | TooLarge,
              TooLong | Overlong2 | TwoConts | Surrogate | TooLarge, TooShort, TooShort, TooShort,
              TooShort),
        HighNibble(input));
    const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);

    // The third and fourth bytes of a character must be continuations, and only they may
    // follow a continuation: TwoConts of the tables must match exactly these places.
    const __m256i prev2 = Previous<2>(input, previous);
    const __m256i prev3 = Previous<3>(input, previous);
    const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i mustContinue =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
    return _mm256_xor_si256(mustContinue, special);
}

// Bytes at the end of a block that start a character needing more bytes than remain.
__attribute__((target("avx2"))) __m256i Incomplete(__m256i input)
{
    const __m256i limits = _mm256_setr_epi8(
        char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255),
        char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255),
        char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255),
        char(255), char(255), char(255), char(255), char(255), char(0xF0 - 1), char(0xE0 - 1),
        char(0xC0 - 1));
    return _mm256_subs_epu8(input, limits);
}

__attribute__((target("avx2"))) bool IsValidUtf8Avx2(const Byte* p, const Byte* end)
{
    const Byte* const begin = p;
    __m256i errors = _mm256_setzero_si256();
    __m256i previous = _mm256_setzero_si256();
    __m256i previousIncomplete = _mm256_setzero_si256();
    for (; end - p >= 32; p += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        if (_mm256_movemask_epi8(input) == 0) {
            errors = _mm256_or_si256(errors, previousIncomplete);
        } else {
            errors = _mm256_or_si256(errors, BlockErrors(input, previous));
            previousIncomplete = Incomplete(input);
        }
        previous = input;
    }
    if (!_mm256_testz_si256(errors, errors))
        return false;
    // The rest goes to the scalar check, from the start of a character that the last
    // block began but did not finish, if any: only the last three bytes can begin one.
    const Byte* rest = p;
    for (const Byte* q = p; q != begin && q != p - 3; --q) {
        if (q[-1] >= 0xC0) {
            rest = q - 1;
            break;
        }
    }
    return isValidUtf8Scalar(
        QByteArrayView(reinterpret_cast<const char*>(rest), static_cast<qsizetype>(end - rest)));
}

bool hasAvx2()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}

#endif

} // namespace

bool isValidUtf8Scalar(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const Byte* const end = p + bytes.size();
    constexpr std::uint64_t HighBits = 0x8080808080808080ULL;
    while (p != end) {
        const Byte c = *p;
        if (c < 0x80) {
            // Settings files are mostly ASCII: skip it eight bytes at a time.
            std::uint64_t word;
            if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & HighBits) == 0))
                p += 8;
            else
                ++p;
            continue;
        }
        // Korean text is three-byte characters; all leads but E0 and ED take any second byte.
        if (c >= 0xE1 && c <= 0xEF && c != 0xED && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
            (p[2] & 0xC0) == 0x80) {
            p += 3;
            continue;
        }
        qsizetype length;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4;
        else
            return false;
        if (end - p < length)
            return false;
        // The second byte's range rules out overlong forms, surrogates and code points
        // above U+10FFFF.
        Byte low = 0x80;
        Byte high = 0xBF;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
        else if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
        if (p[1] < low || p[1] > high)
            return false;
        for (qsizetype k = 2; k < length; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
        }
        p += length;
    }
    return true;
}

bool isValidUtf8(QByteArrayView bytes)
{
#if KVL_UTF8_AVX2
    if (hasAvx2()) {
        const auto* p = reinterpret_cast<const Byte*>(bytes.data());
        return IsValidUtf8Avx2(p, p + bytes.size());
    }
#endif
    return isValidUtf8Scalar(bytes);
}

} // namespace kvl::control
