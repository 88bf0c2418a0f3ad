#pragma once

#include <QString>

// What the settings that change the floating button need of it: its two stored settings and a
// way to make it follow them.
class FloatingButtonControl
{
public:
    static inline const QString enabledKey = QStringLiteral("floatingButton");
    static inline const QString offsetKey = QStringLiteral("floatingButtonOffset");

    // Shows or hides the button by its setting; a shown button goes back to its place.
    virtual void refresh() = 0;

protected:
    ~FloatingButtonControl() = default;
};
