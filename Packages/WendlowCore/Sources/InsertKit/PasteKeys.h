#pragma once

// Presses the paste key in the application that has keyboard focus.
class PasteKeys
{
public:
    enum class Key {
        controlV,      // most applications, from the clipboard
        controlShiftV, // terminals, from the clipboard
        shiftInsert,   // xterm and uxterm, from the primary selection (their default)
    };

    virtual ~PasteKeys() = default;

    // Returns false when no key could be sent.
    virtual bool press(Key key) = 0;
    // The application has had its time to take the paste: anything changed for the key (a key
    // borrowed for a layout that has none) is put back.
    virtual void release() {}
};
