#pragma once

#include <QString>

class QWidget;

// Screen-reader announcements. Qt 6.4 has no announcement call, so a window with the
// Notification role carries the text: it is shown with the text as its accessible name, which
// screen readers speak.
namespace Announcement {

// Gives a window the Notification role with the message as its name and tells the
// accessibility bus it appeared (call once the window is shown).
void announceWith(QWidget *window, const QString &message);
// An announcement without a window of its own (the steps of a dictation).
void post(const QString &message);

} // namespace Announcement
