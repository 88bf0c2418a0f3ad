#pragma once

#include <QString>

// One message of a chat request: a role and a text, nothing attached.
struct ChatMessage
{
    enum class Role { System, User, Assistant };
    Role role;
    QString content;

    // "system", "user" or "assistant", as the chat layout writes it.
    static QString roleName(Role role);
};
