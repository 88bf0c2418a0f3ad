#pragma once

#include <QByteArray>

struct _XDisplay;

// Types keys and clicks buttons through XTEST on a master device pair the test adds to the
// server, so the events come from a device of their own (as a real keyboard's do) and not
// from the core XTEST device that our own paste uses. corePaste types Ctrl+V the way the text
// inserter does. Keys are X key codes (evdev + 8), buttons X buttons.
class TestInputDevice
{
public:
    static constexpr unsigned leftAlt = 64, rightAlt = 108, leftCtrl = 37, leftShift = 50, leftSuper = 133,
                              capsLock = 66, escape = 9, space = 65, letterK = 45, letterV = 55, f5 = 71;

    explicit TestInputDevice(const QByteArray &displayName);
    ~TestInputDevice();

    bool isReady() const { return m_keyboard && m_pointer; }

    void press(unsigned key);
    void release(unsigned key);
    void tap(unsigned key);
    // Two taps sent to the server in one go, so that no pause of this process under load can
    // stretch them apart into two single taps.
    void doubleTap(unsigned key);
    void pressButton(unsigned button);
    void releaseButton(unsigned button);
    void corePaste();
    // Grabs the device's master keyboard on the root window, as a menu or a game would.
    bool grabKeyboard();
    void ungrabKeyboard();

private:
    void flush();

    _XDisplay *m_display = nullptr;
    int m_master = -1;
    int m_masterKeyboard = -1;
    void *m_keyboard = nullptr;
    void *m_pointer = nullptr;
};
