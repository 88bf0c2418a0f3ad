/*
 * Lays out a temporary folder tree and builds a program's environment up from an empty one. The
 * path methods work from m_root and m_onlyHome, so the constructor, the tests and environment()
 * agree on the places. With m_onlyHome set, the data and config folders lie at the XDG defaults
 * under the home and their variables stay unset, so that a program has to find them from HOME.
 */
#include "ProgramHome.h"

#include <QDir>
#include <QFile>

ProgramHome::ProgramHome(bool onlyHome)
    : m_root(QDir::tempPath() + QStringLiteral("/wendlow-program-XXXXXX")), m_onlyHome(onlyHome)
{
    // The path methods read m_root and m_onlyHome, which are both initialised by now.
    for (const QString &folder : {home(), dataHome(), configHome(), scratch(), m_root.filePath("runtime")})
        QDir().mkpath(folder);
    // The XDG rules ask for a runtime folder that only its owner can enter, and programs may
    // refuse another.
    QFile::setPermissions(m_root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString ProgramHome::home() const
{
    return m_root.filePath(QStringLiteral("home"));
}

QString ProgramHome::dataHome() const
{
    return m_onlyHome ? home() + QStringLiteral("/.local/share") : m_root.filePath(QStringLiteral("data"));
}

QString ProgramHome::configHome() const
{
    return m_onlyHome ? home() + QStringLiteral("/.config") : m_root.filePath(QStringLiteral("config"));
}

QString ProgramHome::dataFolder() const
{
    return dataHome() + QStringLiteral("/com.pardu.wendlow");
}

QString ProgramHome::receivedFolder() const
{
    return dataFolder() + QStringLiteral("/Received Files");
}

QString ProgramHome::scratch() const
{
    return m_root.filePath(QStringLiteral("scratch"));
}

QProcessEnvironment ProgramHome::environment(const QString &busAddress, const QString &platform) const
{
    const QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    for (const QString &passed : {QStringLiteral("PATH"), QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY"),
                                  QStringLiteral("PULSE_SERVER"), QStringLiteral("LANG")}) {
        // A variable missing here stays missing there, since an empty value can mean something
        // else to a program than none.
        if (mine.contains(passed))
            env.insert(passed, mine.value(passed));
    }
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("runtime")));
    // The cache folder is only named here. The constructor does not create it.
    if (!m_onlyHome) {
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
    }
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return env;
}
