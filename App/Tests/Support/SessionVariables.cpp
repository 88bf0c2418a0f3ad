/*
 * Saves the two session variables, sets them to the test's values and puts the old ones back on
 * destruction. Objects that overlap must end in reverse order, or an older value is lost.
 */
#include "SessionVariables.h"

#include <QTest>

namespace {

void set(const char *name, const QByteArray &value)
{
    // qgetenv() gives an empty array for an unset variable, so unsetting on empty restores that
    // state.
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

SessionVariables::SessionVariables(const QString &sessionType, const QString &waylandDisplay)
    : m_type(qgetenv("XDG_SESSION_TYPE")), m_display(qgetenv("WAYLAND_DISPLAY"))
{
    set("XDG_SESSION_TYPE", sessionType.toUtf8());
    set("WAYLAND_DISPLAY", waylandDisplay.toUtf8());
}

SessionVariables::~SessionVariables()
{
    set("XDG_SESSION_TYPE", m_type);
    set("WAYLAND_DISPLAY", m_display);
}

void SessionVariables::addRows()
{
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<bool>("wayland");
    QTest::newRow("an X11 session") << QStringLiteral("x11") << QString() << false;
    QTest::newRow("XDG_SESSION_TYPE=wayland") << QStringLiteral("wayland") << QString() << true;
    // The type "tty" does not name Wayland, so here the display variable alone decides.
    QTest::newRow("WAYLAND_DISPLAY set") << QStringLiteral("tty") << QStringLiteral("wayland-1") << true;
}
