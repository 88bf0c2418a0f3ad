#include "XTestPasteKeys.h"

#include "Utils/Log.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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
        if (XkbKeycodeToKeysym(display, KeyCode(key), group, 0) == wanted)
            return KeyCode(key);
    }
    return XKeysymToKeycode(display, wanted);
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
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        const KeyCode key = map->modifiermap[i];
        if (key == 0 || key == capsLock || key == numLock)
            continue;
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
    if (m_x) {
        XCloseDisplay(m_x->display);
        delete m_x;
    }
}

bool XTestPasteKeys::press(Key key)
{
    if (!m_x)
        return false;
    Display *display = m_x->display;
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode main = key == Key::shiftInsert ? XKeysymToKeycode(display, XK_Insert) : keyFor(display, XK_v);
    const bool withControl = key != Key::shiftInsert;
    const bool withShift = key != Key::controlV;
    if (main == 0 || (withControl && control == 0) || (withShift && shift == 0))
        return false;

    for (KeyCode held : heldModifierKeys(display))
        XTestFakeKeyEvent(display, held, False, CurrentTime);
    if (withControl)
        XTestFakeKeyEvent(display, control, True, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, main, True, CurrentTime);
    XTestFakeKeyEvent(display, main, False, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    if (withControl)
        XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
    return true;
}
