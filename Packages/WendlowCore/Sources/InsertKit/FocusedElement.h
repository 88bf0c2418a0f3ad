#pragma once

#include <QRect>
#include <QString>

#include <optional>

// One reading of the element that has keyboard focus, taken through the accessibility bus.
// Plain data: the rules that classify it are pure functions of this value.
struct FocusedElement
{
    enum class Role {
        none,         // no role could be read
        text,         // a text element: entry, password text, text, paragraph
        comboBox,
        spinButton,
        document,     // a web or text document
        terminal,
        button,       // push, toggle, radio, check, menu button
        list,
        table,
        tree,
        image,
        other,
    };

    bool present = false;   // an element had focus and still says so
    qint64 processId = 0;   // the process that owns the element, 0 when unknown
    Role role = Role::none;
    bool editableState = false;
    bool singleLineState = false;
    bool multiLineState = false;
    bool readOnlyState = false;
    bool hasTextInterface = false;
    bool hasEditableTextInterface = false;

    // Start of the selection, or the caret when nothing is selected (characters), and the
    // selection's length; absent when the element reports no caret.
    std::optional<int> selectionStart;
    int selectionLength = 0;
    // The text the application gave for the character before selectionStart, and the offset
    // of its first character: some give more than the one character asked for.
    std::optional<QString> characterBefore;
    std::optional<int> characterBeforeOffset;

    // Rectangles in global y-down screen coordinates (device pixels), as the bus reports them.
    std::optional<QRect> selectionBounds;    // the selected range, when one is selected
    std::optional<QRect> characterBeforeBounds;
    std::optional<QRect> characterAtBounds;
    std::optional<QRect> frame;

    // Editable only where its states say so: toolkits offer the editing interface on read-only
    // fields too (Firefox's read-only textarea has it without either state), and some mark a
    // field editable and read-only at once.
    bool isEditable() const
    {
        return editableState && !readOnlyState;
    }
};
