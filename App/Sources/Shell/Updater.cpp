/*
 * Decides whether an update check may begin, reading the settings again on each call, then counts
 * it and announces it through checkStarted. A background check needs both start() and a feed
 * address and is dropped silently without them. One the user asked for needs only the address, and
 * shows a notice when there is none.
 */
#include "Shell/Updater.h"

#include "Defaults.h"
#include "Log.h"
#include "Surfaces/Notice.h"

Updater::Updater(QObject *parent)
    : QObject(parent)
{
}

QString Updater::feedAddress() const
{
    // Trimmed so that an address made of blanks counts as none in hasAddress().
    return Defaults::shared().string(feedAddressKey).value_or(QString()).trimmed();
}

void Updater::start()
{
    m_started = true;
}

bool Updater::automaticallyChecksForUpdates() const
{
    return Defaults::shared().boolValue(automaticChecksKey).value_or(true);
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    Defaults::shared().setBool(automaticChecksKey, on);
}

void Updater::checkForUpdatesInBackground()
{
    if (m_started && hasAddress())
        check(false);
}

void Updater::checkForUpdates()
{
    if (!hasAddress()) {
        Notice::show(noAddressText());
        return;
    }
    check(true);
}

QString Updater::noAddressText()
{
    return QStringLiteral("This copy of Wendlow has no update address, so it never looks for updates.");
}

void Updater::check(bool userInitiated)
{
    ++m_checks;
    qCInfo(logApp, "Update check (%s)", userInitiated ? "asked" : "background");
    Q_EMIT checkStarted(userInitiated);
}

namespace Updates {

Updater &controller()
{
    static Updater *updater = new Updater;
    return *updater;
}

} // namespace Updates
