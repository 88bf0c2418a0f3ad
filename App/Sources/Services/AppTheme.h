#pragma once

#include "Services/AppAppearance.h"

#include <QObject>
#include <QDBusVariant>
#include <QPalette>

#include <optional>

// Applies the appearance to the whole application: the brand style over Fusion, the brand
// font, and our light or dark palette. "System" follows the desktop's colour scheme from the settings portal
// (org.freedesktop.appearance color-scheme) and its changes; without a portal it is light.
// Follows the "appearance" setting as it changes.
class AppTheme : public QObject
{
    Q_OBJECT

public:
    static AppTheme &shared();

    // Reads the desktop's scheme once (briefly waiting for the portal), applies the stored
    // appearance and follows both from then on.
    void start();
    // The application's style and font, as start() sets them.
    static void applyStyleAndFont();

    bool isDark() const { return m_dark; }
    // Whether the desktop prefers dark; none when it says nothing or there is no portal.
    std::optional<bool> desktopPrefersDark() const { return m_desktopDark; }
    // Tests stand in for the portal.
    void setDesktopPrefersDark(std::optional<bool> dark);

    static QPalette lightPalette();
    static QPalette darkPalette();
    static bool resolvesDark(AppAppearance appearance, std::optional<bool> desktopDark);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    AppTheme() = default;
    void apply();

    bool m_started = false;
    bool m_dark = false;
    std::optional<bool> m_desktopDark;
};
