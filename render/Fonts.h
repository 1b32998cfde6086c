#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace kvl::render
{

// The Korean system fonts that label layouts name, each with the installed face that stands in
// for it (the Nanum families of fonts-nanum).
const std::vector<std::pair<QString, QString>>& koreanFontSubstitutes();

// Makes every font of koreanFontSubstitutes() resolve to its stand-in in this process, so that
// a Korean text is drawn from one face instead of a mix of fallbacks. Safe to call repeatedly.
void installFontSubstitutions();

} // namespace kvl::render
