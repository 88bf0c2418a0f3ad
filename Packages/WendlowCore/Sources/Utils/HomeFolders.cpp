/*
 * Checks the four base folder variables and HOME, and deals with values that cannot be used.
 * ignored() lists the base variables that are set but unusable, applyToProcess() removes those
 * from the process's environment, and noHomeText() words the message for a missing home.
 */
#include "HomeFolders.h"

#include "Log.h"

#include <QDir>

#include <algorithm>

namespace HomeFolders {

const QStringList &baseVariables()
{
    static const QStringList names{QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CONFIG_HOME"),
                                   QStringLiteral("XDG_STATE_HOME"), QStringLiteral("XDG_CACHE_HOME")};
    return names;
}

bool isUsableBase(const QString &value)
{
    return !value.isEmpty() && QDir::isAbsolutePath(value);
}

bool isUsableHome(const QString &value)
{
    // Cleaning the path first means that "/home/.." counts as the root folder too.
    return isUsableBase(value) && QDir::cleanPath(value) != QLatin1String("/");
}

QStringList ignored(const QProcessEnvironment &environment)
{
    QStringList names;
    for (const QString &name : baseVariables()) {
        // An unset variable is not listed, while one set to an empty value is.
        if (environment.contains(name) && !isUsableBase(environment.value(name)))
            names.append(name);
    }
    return names;
}

QString noHomeText(const QProcessEnvironment &environment, const QString &program)
{
    // HOME matters as soon as one base variable is unusable; with all four usable, even an unset
    // HOME gives no message.
    const bool needsHome = std::any_of(baseVariables().cbegin(), baseVariables().cend(), [&](const QString &name) {
        return !isUsableBase(environment.value(name));
    });
    const QString home = environment.value(QStringLiteral("HOME"));
    if (!needsHome || isUsableHome(home))
        return QString();
    // HOME has failed isUsableHome() by now, so an absolute path here can only be the root.
    QString what;
    if (home.isEmpty())
        what = QStringLiteral("HOME is not set");
    else if (QDir::isAbsolutePath(home))
        what = QStringLiteral("HOME is the root folder “/”");
    else
        what = QStringLiteral("HOME is “%1”, which is not a full path").arg(home);
    return program + QStringLiteral(": there is no home folder to keep your history and settings in (") + what
        + QStringLiteral("). Set HOME to your home folder, then start Wendlow again.\n");
}

void applyToProcess()
{
    for (const QString &name : ignored(QProcessEnvironment::systemEnvironment())) {
        // Only lookups made after this find the variable unset, so it has to run before the base
        // folders are worked out.
        qunsetenv(name.toLatin1().constData());
        qCWarning(logStore, "%s is not an absolute path and is ignored", qPrintable(name));
    }
}

} // namespace HomeFolders
