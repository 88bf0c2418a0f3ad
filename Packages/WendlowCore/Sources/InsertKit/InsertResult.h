#pragma once

#include "InsertOutcome.h"

// The outcome of one insertion, and whether the text is still on the clipboard afterwards:
// always when nothing was restored, and after a paste whose target never fetched the text
// within the wait (the previous clipboard is then not put back, so it cannot be pasted).
struct InsertResult
{
    InsertOutcome outcome = InsertOutcome::typed;
    bool textLeftOnClipboard = false;

    bool operator==(const InsertResult &) const = default;
};
