#pragma once

#include "FocusedElement.h"

#include <QFuture>
#include <QString>

#include <optional>

// The character just before the cursor, and the rule that puts one space in front of the
// inserted text when it would otherwise stick to the previous word.
class Spacing
{
public:
    // The character before the start of the selection in one reading, or none.
    static std::optional<QString> characterBefore(const FocusedElement &element);

    // Reads the focused element; finishes on the main thread. The caller has checked access.
    static QFuture<std::optional<QString>> characterBeforeCursor();

    static QString prefix(const std::optional<QString> &before, const QString &text);
};
