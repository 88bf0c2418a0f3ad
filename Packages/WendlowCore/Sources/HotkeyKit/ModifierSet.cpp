#include "ModifierSet.h"

QString ModifierSet::symbols() const
{
    QString text;
    if (contains(control))
        text += QStringLiteral("Ctrl+");
    if (contains(option))
        text += QStringLiteral("Alt+");
    if (contains(shift))
        text += QStringLiteral("Shift+");
    if (contains(command))
        text += QStringLiteral("Super+");
    return text;
}
