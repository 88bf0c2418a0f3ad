#pragma once

#include "PasteKeys.h"

// The paste key through XTest on a connection of its own. Modifiers that are held down when it
// runs are released first, so they do not turn Ctrl+V into another shortcut; the V key is looked
// up in the keyboard group that is active, so another layout does not change it. A layout without
// a Latin V anywhere (Russian, Greek or Arabic alone) gets one for the paste on a keycode that has
// no symbols, until `release`.
class XTestPasteKeys final : public PasteKeys
{
public:
    XTestPasteKeys();
    ~XTestPasteKeys() override;

    bool press(Key key) override;
    void release() override;

private:
    unsigned char borrowedV();

    struct Connection;
    Connection *m_x = nullptr;
    unsigned char m_borrowed = 0;  // the keycode mapped to V for the paste, 0 when none
};
