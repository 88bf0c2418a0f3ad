#pragma once

#include "FocusedTextTarget.h"
#include "InsertOutcome.h"

// What one insertion does.
struct InsertPlan
{
    bool paste = false;            // press the paste key after putting the text on the clipboard
    bool restoreClipboard = false; // save the clipboard first, mark the text transient, put it back
    InsertOutcome outcome = InsertOutcome::typed;

    static InsertPlan decide(bool accessibility, FocusedTextTarget target);

    bool operator==(const InsertPlan &) const = default;
};
