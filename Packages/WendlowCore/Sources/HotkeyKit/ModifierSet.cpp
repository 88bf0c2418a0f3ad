/*
 * Folds held modifier keys into a set of four bits and spells such a set as text. Left and right
 * keys share a bit, so holding both Shift keys gives the same set as holding one.
 */
#include "ModifierSet.h"

ModifierSet ModifierSet::of(const QSet<ModifierKey> &keys)
{
    ModifierSet set;
    for (ModifierKey key : keys) {
        switch (key) {
        case ModifierKey::leftControl:
        case ModifierKey::rightControl:
            set |= control;
            break;
        case ModifierKey::leftOption:
        case ModifierKey::rightOption:
            set |= option;
            break;
        case ModifierKey::leftShift:
        case ModifierKey::rightShift:
            set |= shift;
            break;
        case ModifierKey::leftCommand:
        case ModifierKey::rightCommand:
            set |= command;
            break;
        case ModifierKey::function:
            break;
        }
    }
    return set;
}

QString ModifierSet::symbols() const
{
    // Each word brings its own plus sign: raw value 5, control and shift, gives "Ctrl+Shift+".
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
