#pragma once

#include "FocusedElement.h"
#include "RunningApplication.h"

#include <QFuture>

#include <optional>

// Whether the focused element takes typed text at all.
class FocusedTextTarget
{
public:
    enum Value { editable, notEditable, unknown };

    constexpr FocusedTextTarget(Value value = unknown) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // The rule, given the access check, one reading of the focused element and the
    // application in front.
    static FocusedTextTarget classify(bool accessibility, const FocusedElement &element,
                                      const std::optional<RunningApplication> &frontmost);

    // Reads the focused element and classifies it; finishes on the main thread.
    static QFuture<FocusedTextTarget> current();
    // The target when this application itself is in front, as its own focus says: editable
    // when one of its windows has focus on an object that takes typed text. Main thread.
    static FocusedTextTarget own();

    // The file manager in front, named by its window class.
    static bool isFileManager(const QString &windowClass);

private:
    Value m_value;
};
