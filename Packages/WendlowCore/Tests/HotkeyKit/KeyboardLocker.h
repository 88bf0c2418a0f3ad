#pragma once

#include <QByteArray>
#include <QStringList>

struct _XDisplay;

// A screen locker as X11 lockers are made: a window over the whole screen that takes the
// keyboard (and the pointer) with an active grab, on a connection of its own, until unlock().
// Keeps the names of the keys it receives.
class KeyboardLocker
{
public:
    explicit KeyboardLocker(const QByteArray &displayName);
    ~KeyboardLocker();
    KeyboardLocker(const KeyboardLocker &) = delete;
    KeyboardLocker &operator=(const KeyboardLocker &) = delete;

    // Shows the window and grabs; false when the grab was not had within the wait.
    bool lock();
    void unlock();
    // The keys pressed into the locker so far, by their keysym names ("Control_L", "v").
    QStringList keysReceived();

private:
    _XDisplay *m_display = nullptr;
    unsigned long m_window = 0;
    QStringList m_keys;
};
