#pragma once

#include <QString>

// The user-defaults keys that windows of several areas read and write.
namespace SharedSettings {

// Stored when the user finishes setup; until then the setup window opens in place of the main
// window and the floating button stays hidden.
inline const QString setupCompleteKey = QStringLiteral("setupComplete");
// Stored once the welcome that follows setup has been seen, in the ready window or as a sheet.
inline const QString welcomeShownKey = QStringLiteral("WendlowWelcomeShown");

} // namespace SharedSettings
