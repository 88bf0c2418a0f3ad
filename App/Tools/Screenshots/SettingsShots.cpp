/*
 * Pictures of the settings page come from one live page widget: the main-window shot runs first
 * with settings as its page, and the section widgets are then read off whatever page the view
 * holds.
 */
#include "MainWindowShots.h"
#include "Shooter.h"
#include "Shots.h"

#include "Settings/AppSection.h"
#include "Settings/DictationSection.h"
#include "Settings/PrivacySection.h"
#include "Settings/SpeechModelSection.h"
#include "Settings/TransferSection.h"
#include "Settings/WendlowSettingsView.h"
#include "Shell/AppDelegate.h"
#include "Shell/MainWindow.h"

#include <QLabel>

// The page as the window shows it, then each section whole, however far down it is.
void shootSettings(Shooter &shooter, AppDelegate &delegate)
{
    shootMainPage(shooter, delegate, WendlowMainView::Page::settings);
    // The cast gives null when the current page is of another type, and the section shots are then
    // skipped.
    auto *page = qobject_cast<WendlowSettingsView *>(delegate.mainWindow().view()->currentPage());
    if (!page)
        return;
    const std::pair<const char *, QWidget *> sections[] = {
        {"dictation", page->dictation()}, {"speech", page->speech()},       {"cleanup", page->cleanupSection()},
        {"privacy", page->privacy()},     {"transfer", page->transfer()}, {"app", page->app()},
    };
    // Each name ends a picture's name, so "speech" gives "settings-speech"; a repeated name would
    // give two sections the same one.
    for (const auto &[name, section] : sections)
        shooter.both(QStringLiteral("settings-") + QLatin1String(name), section);
}
