#pragma once

#include "FocusedElement.h"

#include <QFuture>
#include <QString>

// The kind of the focused field, and the rule that drops a final period from short texts in
// single-line fields and from texts that are a web or e-mail address.
class FinalPeriod
{
public:
    enum class Field { singleLine, multiLine, unknown };

    // The field kind of one reading of the focused element.
    static Field field(bool accessibility, const FocusedElement &element);

    // Reads the focused element; finishes on the main thread.
    static QFuture<Field> focusedField();

    static QString adjust(const QString &text, Field field);
    static bool isAddress(const QString &text);
};
