#pragma once

// How the text reached the user.
enum class InsertOutcome {
    typed,                     // pasted into the focused element
    clipboardNoAccessibility,  // no accessibility access: the text is only on the clipboard
    clipboardNoTextField,      // the focus is not on a text element: the text is only on the clipboard
};
