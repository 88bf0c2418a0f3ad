#pragma once

#include "PasteKeys.h"

// The paste key through XTest on a connection of its own. Modifiers that are held down when it
// runs are released first, so they do not turn Ctrl+V into another shortcut; the V key is looked
// up in the keyboard group that is active, so another layout does not change it.
class XTestPasteKeys final : public PasteKeys
{
public:
    XTestPasteKeys();
    ~XTestPasteKeys() override;

    bool press(Key key) override;

private:
    struct Connection;
    Connection *m_x = nullptr;
};
