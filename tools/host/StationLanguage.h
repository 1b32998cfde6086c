#pragma once

#include <QLocale>

namespace kvl::tools
{

// Shows the station (its own texts and Qt's) in the language of locale: English for a locale
// that asks for English, Korean for any other. The C locale, a line PC's usual one, gets
// Korean too: the line's operators read Korean. A later call replaces the earlier one's
// texts. Returns the language shown.
QLocale::Language installStationTranslation(const QLocale& locale);

} // namespace kvl::tools
