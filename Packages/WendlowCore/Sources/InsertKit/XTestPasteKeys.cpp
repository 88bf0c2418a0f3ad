/*
 * Sends a paste shortcut as synthetic key events through the XTest extension. press finds the
 * keycodes, releases modifiers that are held down and plays the shortcut. When no key gives v,
 * borrowedV puts it on a keycode without symbols, and that change to the server's keyboard mapping
 * lasts until release undoes it. release therefore belongs after the target has had the key, and
 * the destructor calls it too.
 */
#include "XTestPasteKeys.h"

#include "Utils/Log.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

struct XTestPasteKeys::Connection
{
    Display *display = nullptr;
};

namespace {

// The key that gives this keysym in the active group, else the first key that has it anywhere.
KeyCode keyFor(Display *display, KeySym wanted)
{
    XkbStateRec state{};
    int group = 0;
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
        group = state.group;
    int minKey = 0, maxKey = 0;
    XDisplayKeycodes(display, &minKey, &maxKey);
    for (int key = minKey; key <= maxKey; ++key) {
        // Level 0 is the symbol without Shift, in the group that is active now.
        if (XkbKeycodeToKeysym(display, KeyCode(key), group, 0) == wanted)
            return KeyCode(key);
    }
    // Gives 0 when no key has the symbol, which press takes as a reason to borrow one.
    return XKeysymToKeycode(display, wanted);
}

// The first keycode that gives no symbol at all: no key of the keyboard types with it.
KeyCode unusedKey(Display *display)
{
    int minKey = 0, maxKey = 0;
    XDisplayKeycodes(display, &minKey, &maxKey);
    int perKey = 0;
    KeySym *map = XGetKeyboardMapping(display, KeyCode(minKey), maxKey - minKey + 1, &perKey);
    if (!map)
        return 0;
    KeyCode unused = 0;
    for (int key = maxKey; key >= minKey && !unused; --key) {
        // The map holds perKey symbols for each key in a row: with minKey 8 and perKey 7, key 10
        // starts at entry 14.
        const KeySym *symbols = map + (key - minKey) * perKey;
        if (std::all_of(symbols, symbols + perKey, [](KeySym s) { return s == NoSymbol; }))
            unused = KeyCode(key);
    }
    XFree(map);
    return unused;
}

// Modifier keys that are down now (Caps Lock and Num Lock are locks, not held keys).
std::vector<KeyCode> heldModifierKeys(Display *display)
{
    std::vector<KeyCode> held;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    XModifierKeymap *map = XGetModifierMapping(display);
    if (!map)
        return held;
    const KeyCode capsLock = XKeysymToKeycode(display, XK_Caps_Lock);
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    // The map has max_keypermod places for each of the 8 modifiers, and unused places hold 0.
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        const KeyCode key = map->modifiermap[i];
        if (key == 0 || key == capsLock || key == numLock)
            continue;
        // One bit per keycode: key 37 is bit 5 of byte 4.
        if (keys[key / 8] & (1 << (key % 8)))
            held.push_back(key);
    }
    XFreeModifiermap(map);
    return held;
}

} // namespace

XTestPasteKeys::XTestPasteKeys()
{
    if (Display *display = XOpenDisplay(nullptr)) {
        m_x = new Connection{display};
    } else {
        qCWarning(logInsert) << "No X display: the paste key cannot be sent";
    }
}

XTestPasteKeys::~XTestPasteKeys()
{
    // Has to come before the display closes, as the borrowed mapping lives in the server and would
    // outlast this connection.
    release();
    if (m_x) {
        XCloseDisplay(m_x->display);
        delete m_x;
    }
}

// Returns false, with no key event sent, when the display or a needed key is missing. True means
// only that the events were sent, not that anything was pasted.
bool XTestPasteKeys::press(Key key)
{
    if (!m_x)
        return false;
    Display *display = m_x->display;
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    KeyCode main = key == Key::shiftInsert ? XKeysymToKeycode(display, XK_Insert) : keyFor(display, XK_v);
    if (main == 0 && key != Key::shiftInsert)
        main = borrowedV();
    // Control goes with everything but shiftInsert, Shift with everything but controlV, so any
    // other key gets both.
    const bool withControl = key != Key::shiftInsert;
    const bool withShift = key != Key::controlV;
    if (main == 0 || (withControl && control == 0) || (withShift && shift == 0))
        return false;

    // A modifier the user still holds, such as Alt, would turn the paste into another shortcut.
    for (KeyCode held : heldModifierKeys(display))
        XTestFakeKeyEvent(display, held, False, CurrentTime);
    if (withControl)
        XTestFakeKeyEvent(display, control, True, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    // Modifiers go down before the main key and come up after it, in reverse order.
    XTestFakeKeyEvent(display, main, True, CurrentTime);
    XTestFakeKeyEvent(display, main, False, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    if (withControl)
        XTestFakeKeyEvent(display, control, False, CurrentTime);
    // Waits until the server has processed the events, so they are not left in the output buffer.
    XSync(display, False);
    return true;
}

// A keycode without symbols given V for the paste; the applications hear of the change before
// the key arrives, and it stays until they have had the key.
KeyCode XTestPasteKeys::borrowedV()
{
    Display *display = m_x->display;
    // Further presses before release reuse the same key instead of taking another one.
    if (m_borrowed)
        return m_borrowed;
    const KeyCode unused = unusedKey(display);
    if (unused == 0)
        return 0;
    // The second symbol is the one with Shift, so the key also serves shortcuts that hold Shift.
    KeySym symbols[2] = {XK_v, XK_V};
    XChangeKeyboardMapping(display, unused, 2, symbols, 1);
    XSync(display, False);
    m_borrowed = unused;
    qCInfo(logInsert) << "The layout has no V: the paste key is borrowed for the paste";
    return m_borrowed;
}

// Does nothing when no key is borrowed, so it can be called after each paste. The key loses its
// symbols again and can be found by unusedKey next time.
void XTestPasteKeys::release()
{
    if (!m_x || !m_borrowed)
        return;
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(m_x->display, m_borrowed, 1, &none, 1);
    XSync(m_x->display, False);
    m_borrowed = 0;
}
