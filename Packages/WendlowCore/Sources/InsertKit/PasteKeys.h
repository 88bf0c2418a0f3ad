#pragma once

// Presses the paste key in the application that has keyboard focus.
class PasteKeys
{
public:
    virtual ~PasteKeys() = default;

    // Ctrl+V, or Ctrl+Shift+V for a terminal. Returns false when no key could be sent.
    virtual bool press(bool terminal) = 0;
};
