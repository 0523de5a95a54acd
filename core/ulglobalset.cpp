/*
 * Holds the process-wide settings object, which reads the identifier format from the user's
 * persistent store when first used; a later write updates the member first, then the store.
 */
#include "ulglobalset.h"

#include <QSettings>

static QSettings initSettings()
{
    // QSettings cannot be copied; returning the temporary directly relies on C++17 elision.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "QuorSoft", "INIT");
}

std::unique_ptr<QSettings> UlGlobalSet::settings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "QuorSoft", "INIT");
}

UlGlobalSet &UlGlobalSet::instance()
{
    static UlGlobalSet set;
    return set;
}

UlGlobalSet::UlGlobalSet()
{
    loadIdFormat();
}

void UlGlobalSet::loadIdFormat()
{
    bool ok = false;
    const int v = initSettings().value("IDFORMAT", 0).toInt(&ok);
    idFormat = ok ? v : 0;
}

void UlGlobalSet::writeIdFormat(int format)
{
    idFormat = format;
    QSettings s = initSettings();
    s.setValue("IDFORMAT", format);
    s.sync();
}
