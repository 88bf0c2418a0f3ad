/*
 * Makes a folder tree under a fresh temporary folder and points this process's environment at it;
 * programs started later inherit that. The defaults file is chosen last, once the variables are in
 * place.
 */
#include "TestEnvironment.h"

#include "Store/Defaults.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

TestEnvironment::TestEnvironment()
    : m_dir(QDir::tempPath() + QStringLiteral("/wendlow-test-XXXXXX"))
{
    const QString root = m_dir.path();
    const auto place = [&](const char *variable, const QString &relative) {
        const QString path = root + relative;
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    };
    place("HOME", QStringLiteral("/home"));
    place("XDG_CONFIG_HOME", QStringLiteral("/home/.config"));
    place("XDG_DATA_HOME", QStringLiteral("/home/.local/share"));
    place("XDG_CACHE_HOME", QStringLiteral("/home/.cache"));
    place("XDG_RUNTIME_DIR", QStringLiteral("/runtime"));
    // The XDG rules want the runtime folder open to its owner alone, and mkpath() leaves the mode
    // to the umask.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qunsetenv("WENDLOW_DEMO");
    qunsetenv("WENDLOW_DEMO_FOLDER");
    // Test mode would send QStandardPaths to folders of its own, past the variables set above.
    QStandardPaths::setTestModeEnabled(false);
    Defaults::useFile(Defaults::defaultFile());
}

TestEnvironment::~TestEnvironment() = default;

QString TestEnvironment::home() const
{
    return m_dir.path() + QStringLiteral("/home");
}
