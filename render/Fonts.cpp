#include "render/Fonts.h"

#include <QFont>

#include <mutex>

namespace kvl::render
{

const std::vector<std::pair<QString, QString>>& koreanFontSubstitutes()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid. Families are listed under their Korean and their Latin name, as the two are different
    // strings to a lookup. GulimChe and DotumChe go to NanumGothicCoding, while BatangChe shares
    // NanumMyeongjo with Batang.
    static const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("굴림"), QStringLiteral("NanumGothic")},
        {QStringLiteral("Gulim"), QStringLiteral("NanumGothic")},
        {QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding")},
        {QStringLiteral("GulimChe"), QStringLiteral("NanumGothicCoding")},
        {QStringLiteral("돋움"), QStringLiteral("NanumGothic")},
        {QStringLiteral("Dotum"), QStringLiteral("NanumGothic")},
        {QStringLiteral("돋움체"), QStringLiteral("NanumGothicCoding")},
        {QStringLiteral("DotumChe"), QStringLiteral("NanumGothicCoding")},
        {QStringLiteral("맑은 고딕"), QStringLiteral("NanumGothic")},
        {QStringLiteral("Malgun Gothic"), QStringLiteral("NanumGothic")},
        {QStringLiteral("바탕"), QStringLiteral("NanumMyeongjo")},
        {QStringLiteral("Batang"), QStringLiteral("NanumMyeongjo")},
        {QStringLiteral("바탕체"), QStringLiteral("NanumMyeongjo")},
        {QStringLiteral("BatangChe"), QStringLiteral("NanumMyeongjo")},
        {QStringLiteral("궁서"), QStringLiteral("NanumMyeongjo")},
        {QStringLiteral("Gungsuh"), QStringLiteral("NanumMyeongjo")},
    };
    return table;
}

void installFontSubstitutions()
{
    // With call_once, a second thread that calls during the first registration waits until the
    // whole table is in.
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& [family, substitute] : koreanFontSubstitutes())
            QFont::insertSubstitution(family, substitute);
    });
}

} // namespace kvl::render
