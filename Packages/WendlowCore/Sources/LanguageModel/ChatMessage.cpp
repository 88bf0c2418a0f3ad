/*
 * Maps a role to its lower-case name; a value outside the enum gives a null string.
 */
#include "ChatMessage.h"

QString ChatMessage::roleName(Role role)
{
    switch (role) {
    case Role::System:
        return QStringLiteral("system");
    case Role::User:
        return QStringLiteral("user");
    case Role::Assistant:
        return QStringLiteral("assistant");
    }
    return {};
}
