#pragma once

#include <QByteArray>
#include <QString>

// The variables that tell a Wayland session from an X11 one, set for one test and restored
// after it: XDG_SESSION_TYPE and WAYLAND_DISPLAY (an empty value unsets it).
class SessionVariables
{
public:
    SessionVariables(const QString &sessionType, const QString &waylandDisplay);
    ~SessionVariables();

    SessionVariables(const SessionVariables &) = delete;
    SessionVariables &operator=(const SessionVariables &) = delete;

    // The table of sessions: columns "sessionType", "waylandDisplay" and "wayland" (the session
    // is a Wayland one), one row for an X11 session and one for each variable that tells of Wayland.
    static void addRows();

private:
    QByteArray m_type;
    QByteArray m_display;
};
