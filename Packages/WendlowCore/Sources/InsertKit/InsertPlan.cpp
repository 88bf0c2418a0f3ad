/*
 * Turns access and target into a plan; an unknown target is pasted into without a restore, so the
 * text stays on the clipboard.
 */
#include "InsertPlan.h"

InsertPlan InsertPlan::decide(bool accessibility, FocusedTextTarget target)
{
    if (!accessibility)
        return {false, false, InsertOutcome::clipboardNoAccessibility};
    switch (target) {
    case FocusedTextTarget::editable:
        return {true, true, InsertOutcome::typed};
    case FocusedTextTarget::notEditable:
        return {false, false, InsertOutcome::clipboardNoTextField};
    case FocusedTextTarget::unknown:
        break;
    }
    return {true, false, InsertOutcome::typed};
}
