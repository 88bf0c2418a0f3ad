/*
 * Builds the texts that tell the user how to start and stop dictating, by picking a phrase for the
 * mode and adding the hotkey's name where the text needs it. start and stopNamingKey take
 * sentenceName, summary takes displayName, and stop names no key. Each switch lists all four
 * modes, so a new mode needs a phrase in each.
 */
#include "HotkeyWording.h"

QString HotkeyWording::start() const
{
    const QString name = m_hotkey.sentenceName();
    switch (m_mode) {
    case HotkeyMode::doubleTap:
        return QStringLiteral("Double-tap ") + name;
    case HotkeyMode::tap:
        return QStringLiteral("Tap ") + name;
    case HotkeyMode::hold:
        return QStringLiteral("Hold down ") + name;
    case HotkeyMode::tapOrHold:
        return QStringLiteral("Tap or hold ") + name;
    }
    return {};
}

QString HotkeyWording::stopNamingKey() const
{
    const QString name = m_hotkey.sentenceName();
    switch (m_mode) {
    case HotkeyMode::doubleTap:
        return QStringLiteral("double-tap ") + name + QStringLiteral(" again");
    case HotkeyMode::tap:
        return QStringLiteral("tap ") + name + QStringLiteral(" again");
    case HotkeyMode::hold:
        return QStringLiteral("let go of ") + name;
    case HotkeyMode::tapOrHold:
        return QStringLiteral("tap ") + name + QStringLiteral(" again, or let go if you were holding it");
    }
    return {};
}

// Says "it" for the hotkey, so it reads well only after a text that has already named the key,
// such as start.
QString HotkeyWording::stop() const
{
    switch (m_mode) {
    case HotkeyMode::doubleTap:
        return QStringLiteral("double-tap it again");
    case HotkeyMode::tap:
        return QStringLiteral("tap it again");
    case HotkeyMode::hold:
        return QStringLiteral("let go");
    case HotkeyMode::tapOrHold:
        return QStringLiteral("tap it again, or just let go if you were holding it");
    }
    return {};
}

QString HotkeyWording::summary() const
{
    // Begins with a comma because the hotkey's name goes in front, and holds whole sentences, so
    // unlike the other texts the result ends with a full stop.
    QString rest;
    switch (m_mode) {
    case HotkeyMode::doubleTap:
        rest = QStringLiteral(", set to Double-tap. Double-tap to start, double-tap again to stop.");
        break;
    case HotkeyMode::tap:
        rest = QStringLiteral(", set to Tap. Tap to start, tap again to stop.");
        break;
    case HotkeyMode::hold:
        rest = QStringLiteral(", set to Hold. Hold it down while you talk, let go to finish.");
        break;
    case HotkeyMode::tapOrHold:
        rest = QStringLiteral(", set to Tap or hold. Tap to start and tap to stop, or hold while you talk and let go.");
        break;
    }
    return m_hotkey.displayName() + rest;
}
