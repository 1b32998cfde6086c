#include "StationLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <functional>

namespace kvl::tools
{

namespace
{

// The translators installed last, owned by the application.
QPointer<QTranslator> g_station;
QPointer<QTranslator> g_qt;

// A translator of the application loaded by load, else none.
QTranslator* installed(const std::function<bool(QTranslator*)>& load)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!load(translator) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace

QLocale::Language installStationTranslation(const QLocale& locale)
{
    delete g_station;
    delete g_qt;
    // The station's texts are written in Korean: only other languages need a translation, and
    // English is the one it has. The C locale names no language of its own.
    QLocale shown(QLocale::Korean, QLocale::SouthKorea);
    if (locale.language() != QLocale::C) {
        g_station = installed([&](QTranslator* translator) {
            return translator->load(locale, QStringLiteral("kvllabel-host"), QStringLiteral("_"),
                                    QStringLiteral(":/i18n"));
        });
        if (g_station)
            shown = QLocale(g_station->language());
    }
    // Qt's own words (the OK of a message box, a field's context menu) in the same language,
    // where the system has them.
    g_qt = installed([&](QTranslator* translator) {
        return translator->load(shown, QStringLiteral("qtbase"), QStringLiteral("_"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    });
    return shown.language();
}

} // namespace kvl::tools
