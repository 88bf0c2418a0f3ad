/*
 * Chooses the texts shown while listening: with hold to talk, letting go ends the dictation, so
 * they report a state, while otherwise they name the action of stopping.
 */
#include "ListeningWording.h"

namespace ListeningWording {

QString label(bool holdToTalk)
{
    return holdToTalk ? QStringLiteral("Listening") : QStringLiteral("Stop and Type");
}

QString help(bool holdToTalk)
{
    return holdToTalk ? QStringLiteral("Wendlow: listening. Let go to type your text.")
                      : QStringLiteral("Wendlow: stop and type your text");
}

QString accessibilityLabel(bool holdToTalk)
{
    return holdToTalk ? QStringLiteral("Wendlow, listening") : QStringLiteral("Wendlow, stop and type");
}

} // namespace ListeningWording
