/*
 * Maps X key codes to macOS key codes through a fixed table, maps X buttons to button numbers, and
 * builds input events from both. keyPressed() and keyReleased() keep m_held, the X key codes now
 * down, and the modifiers of an event are worked out from that set when the event is built.
 * Presses and releases must therefore both pass through the same object, while buttons need no
 * state. The set of keys usable as hotkeys is found by running the same translation over each X
 * key code.
 */
#include "EventTranslation.h"

#include <QHash>

namespace {

constexpr quint32 evdevOffset = 8;

// evdev key code → macOS virtual key code.
const QHash<quint32, quint16> &keyTable()
{
    // Two keys may share a macOS code: evdev 110 and 138 both give 114, so the table cannot be
    // turned round without a choice.
    static const QHash<quint32, quint16> table = {
        {1, 53},    // Esc
        {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},    {7, 22},    {8, 26},
        {9, 28},    {10, 25},   {11, 29},   // 1 … 0
        {12, 27},   // -
        {13, 24},   // =
        {14, 51},   // Backspace (Delete)
        {15, 48},   // Tab
        {16, 12},   {17, 13},   {18, 14},   {19, 15},   {20, 17},   {21, 16},   {22, 32},
        {23, 34},   {24, 31},   {25, 35},   // Q … P
        {26, 33},   {27, 30},   // [ ]
        {28, 36},   // Return
        {29, 59},   // left Ctrl
        {30, 0},    {31, 1},    {32, 2},    {33, 3},    {34, 5},    {35, 4},    {36, 38},
        {37, 40},   {38, 37},   // A … L
        {39, 41},   {40, 39},   {41, 50},   // ; ' `
        {42, 56},   // left Shift
        {43, 42},   // backslash
        {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11},   {49, 45},   {50, 46},   // Z … M
        {51, 43},   {52, 47},   {53, 44},   // , . /
        {54, 60},   // right Shift
        {55, 67},   // keypad *
        {56, 58},   // left Alt
        {57, 49},   // Space
        {58, 57},   // Caps Lock
        {59, 122},  {60, 120},  {61, 99},   {62, 118},  {63, 96},   {64, 97},   {65, 98},
        {66, 100},  {67, 101},  {68, 109},  // F1 … F10
        {69, 71},   // Num Lock (keypad Clear)
        {71, 89},   {72, 91},   {73, 92},   {74, 78},   {75, 86},   {76, 87},   {77, 88},
        {78, 69},   {79, 83},   {80, 84},   {81, 85},   {82, 82},   {83, 65},   // keypad
        {86, 10},   // the ISO key beside left Shift
        {87, 103},  {88, 111},  // F11 F12
        {89, 94},   // JIS underscore
        {96, 76},   // keypad Enter
        {97, 62},   // right Ctrl
        {98, 75},   // keypad /
        {100, 61},  // right Alt
        {102, 115}, {103, 126}, {104, 116}, {105, 123}, {106, 124}, {107, 119}, {108, 125},
        {109, 121}, // Home ↑ Page Up ← → End ↓ Page Down
        {110, 114}, // Insert, where a Mac keyboard has Help
        {111, 117}, // Delete (a Mac's Forward Delete)
        {113, 74},  {114, 73},  {115, 72},  // mute, volume down, volume up
        {117, 81},  // keypad =
        {121, 95},  // keypad ,
        {122, 104}, {123, 102}, // the two language keys
        {124, 93},  // JIS yen
        {125, 55},  // left Super
        {126, 54},  // right Super
        {127, 110}, // Menu
        {138, 114}, // Help
        {183, 105}, {184, 107}, {185, 113}, {186, 106}, {187, 64},  {188, 79},  {189, 80},
        {190, 90},  // F13 … F20
    };
    return table;
}

} // namespace

// X key code 38 is evdev 30 and gives 0, the A key. As 0 is a real key, a key without a code gives
// nullopt.
std::optional<quint16> EventTranslation::keyCode(quint32 xKeycode)
{
    // The numbers are unsigned: without this test the subtraction below would wrap round to a huge
    // value.
    if (xKeycode < evdevOffset)
        return std::nullopt;
    const auto found = keyTable().constFind(xKeycode - evdevOffset);
    if (found == keyTable().constEnd())
        return std::nullopt;
    return *found;
}

const EventTranslation::Deliverable &EventTranslation::deliverable()
{
    static const Deliverable found = [] {
        Deliverable delivered;
        for (quint32 xKeycode = evdevOffset; xKeycode <= 255; ++xKeycode) {
            // An unmapped key would come out of keyPressed() as an ordinary key press and be
            // listed as usable.
            if (!keyCode(xKeycode))
                continue;
            // A fresh object for each key, so no modifier pressed earlier in the loop is still
            // held. Caps Lock gives no event and lands in neither set.
            EventTranslation translation;
            const auto event = translation.keyPressed(xKeycode);
            if (event && event->kind() == InputEvent::Kind::keyDown)
                delivered.keyCodes.insert(event->code());
            else if (event && event->kind() == InputEvent::Kind::modifierDown)
                delivered.modifiers.insert(event->modifierKey());
        }
        return delivered;
    }();
    return found;
}

const QSet<quint16> &EventTranslation::keyPressCodes()
{
    return deliverable().keyCodes;
}

const QSet<ModifierKey> &EventTranslation::modifierPressKeys()
{
    return deliverable().modifiers;
}

// The middle and right buttons swap numbers: X 2 stays 2 and X 3 becomes 1. Above the wheel, X 8
// becomes 3, X 9 becomes 4 and X 255 becomes 250.
std::optional<int> EventTranslation::button(quint32 xButton)
{
    switch (xButton) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 1;
    case 4:
    case 5:
    case 6:
    case 7:
        return std::nullopt;
    default:
        if (xButton == 0 || xButton > 255)
            return std::nullopt;
        return int(xButton) - 5;
    }
}

quint16 EventTranslation::deliveredCode(quint32 xKeycode)
{
    // X key code 78 (evdev 70) is not in the table and gives 256 + 78 = 334. The mask keeps such
    // codes within 256 to 511, above every code of the table.
    return keyCode(xKeycode).value_or(quint16(unmappedKeyBase + (xKeycode & 0xFF)));
}

void EventTranslation::seed(const QList<quint32> &xKeycodesDown)
{
    // Replaces whatever was held before and sends no events. A key seeded here still gives a
    // release event when it is let go.
    m_held = QSet<quint32>(xKeycodesDown.begin(), xKeycodesDown.end());
}

QSet<ModifierKey> EventTranslation::heldModifiers() const
{
    QSet<ModifierKey> held;
    // A modifier counts as held while at least one X key that maps to it is down.
    for (quint32 xKeycode : m_held) {
        if (const auto code = keyCode(xKeycode)) {
            if (const auto key = ModifierKey::fromKeyCode(*code))
                held.insert(*key);
        }
    }
    return held;
}

ModifierSet EventTranslation::modifierSet() const
{
    return ModifierSet::of(heldModifiers());
}

std::optional<InputEvent> EventTranslation::keyPressed(quint32 xKeycode)
{
    const quint16 code = deliveredCode(xKeycode);
    // Read before the insert, which would make the answer true for every press.
    const bool wasHeld = m_held.contains(xKeycode);
    // Inserted before the event is built, so a modifier press lists its own key among the held
    // ones. Caps Lock is tracked too and merely gives no event.
    m_held.insert(xKeycode);
    if (code == capsLock)
        return std::nullopt;
    if (const auto key = ModifierKey::fromKeyCode(code))
        return InputEvent::modifierDown(*key, heldModifiers());
    // Raw events never repeat; a second press without a release (two keyboards) counts as one.
    return InputEvent::keyDown(code, modifierSet(), wasHeld);
}

std::optional<InputEvent> EventTranslation::keyReleased(quint32 xKeycode)
{
    const quint16 code = deliveredCode(xKeycode);
    // Removing a key that was not in the set changes nothing; its release is still reported.
    m_held.remove(xKeycode);
    if (code == capsLock)
        return std::nullopt;
    if (const auto key = ModifierKey::fromKeyCode(code))
        return InputEvent::modifierUp(*key);
    return InputEvent::keyUp(code);
}

std::optional<InputEvent> EventTranslation::buttonPressed(quint32 xButton)
{
    const auto number = button(xButton);
    if (!number)
        return std::nullopt;
    return InputEvent::mouseDown(*number);
}

std::optional<InputEvent> EventTranslation::buttonReleased(quint32 xButton)
{
    const auto number = button(xButton);
    if (!number || *number < 2)
        return std::nullopt;
    return InputEvent::mouseUp(*number);
}
