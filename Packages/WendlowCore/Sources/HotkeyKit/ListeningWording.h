#pragma once

#include <QString>

// The floating button's texts while a dictation listens; holdToTalk is true when the running
// dictation was started by holding the hotkey.
namespace ListeningWording {

QString label(bool holdToTalk);
QString help(bool holdToTalk);
QString accessibilityLabel(bool holdToTalk);

} // namespace ListeningWording
