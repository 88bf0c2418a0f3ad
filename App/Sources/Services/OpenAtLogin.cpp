#include "Services/OpenAtLogin.h"

#include "Store/Defaults.h"
#include "Utils/Log.h"
#include "Utils/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace OpenAtLogin {

namespace {

// Another autostart entry of the same name, from a folder of $XDG_CONFIG_DIRS. Removing ours
// would not stop it, so turning off writes Hidden=true instead.
bool systemEntryExists()
{
    QStringList folders = qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (folders.isEmpty())
        folders << QStringLiteral("/etc/xdg");
    for (const QString &folder : folders)
        if (QFileInfo::exists(folder + QStringLiteral("/autostart/") + entryName))
            return true;
    return false;
}

// The value of a key in the main group, as the file holds it; none when it is not there.
std::optional<QByteArray> mainValue(const QByteArray &content, const QByteArray &key)
{
    bool inMainGroup = false;
    for (QByteArray line : content.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && line.startsWith(key) && line.mid(key.size()).trimmed().startsWith('='))
            return line.mid(line.indexOf('=') + 1).trimmed();
    }
    return std::nullopt;
}

bool isHiddenEntry(const QByteArray &content)
{
    return mainValue(content, "Hidden") == "true";
}

// The folder a CMake cache records as its own; empty when it records none.
QString cacheFolder(const QString &cache)
{
    QFile file(cache);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = "CMAKE_CACHEFILE_DIR:INTERNAL=";
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith(key))
            return QFile::decodeName(line.mid(key.size()));
    }
    return {};
}

// A program built in a CMake build folder, as in a clone: its own folder holds CMake's folder
// for it (CMakeFiles/<name>.dir), and a folder above holds the cache of the build that records
// that folder as its own. A CMakeCache.txt that only lies somewhere above (a home where CMake
// once ran, a copied cache) makes no build of an installed copy.
bool isBuild(const QString &program)
{
    const QFileInfo info(program);
    QString folder = info.absolutePath();
    if (!QFileInfo(folder + QStringLiteral("/CMakeFiles/") + info.fileName() + QStringLiteral(".dir")).isDir())
        return false;
    for (;;) {
        const QString cache = folder + QStringLiteral("/CMakeCache.txt");
        if (QFileInfo::exists(cache)) {
            const QString recorded = QFileInfo(cacheFolder(cache)).canonicalFilePath();
            if (!recorded.isEmpty() && recorded == QFileInfo(folder).canonicalFilePath())
                return true;
        }
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return false;
        folder = parent;
    }
}

// A string value as the file holds it, with its escapes undone.
QString unescaped(const QByteArray &value)
{
    const QString text = QString::fromUtf8(value);
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            c = text.at(++i);
            if (c == QLatin1Char('s'))
                c = QLatin1Char(' ');
            else if (c == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (c == QLatin1Char('t'))
                c = QLatin1Char('\t');
            else if (c == QLatin1Char('r'))
                c = QLatin1Char('\r');
        }
        plain += c;
    }
    return plain;
}

// The program of an Exec value as the file holds it: its first word, unquoted by the Exec
// rules; empty when it names none.
QString execProgram(const QByteArray &exec)
{
    const QString value = unescaped(exec);
    QString program;
    if (value.startsWith(QLatin1Char('"'))) {
        qsizetype i = 1;
        for (; i < value.size() && value.at(i) != QLatin1Char('"'); ++i) {
            if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size())
                ++i;
            program += value.at(i);
        }
        if (i == value.size())
            return {};
    } else {
        program = value.section(QLatin1Char(' '), 0, 0);
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// An entry whose program is installed, there and runnable: a build in a clone leaves it, as the
// program that starts at login from then on. One that is gone, or is itself a build, is not.
bool startsAnInstalledProgram(const QByteArray &exec)
{
    const QString program = execProgram(exec);
    if (program.isEmpty())
        return false;
    const QString found = QStandardPaths::findExecutable(program);
    return !found.isEmpty() && !isBuild(QFileInfo(found).canonicalFilePath());
}

bool write(const QString &text)
{
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (const auto failure = WholeFile::replace(path, text.toUtf8())) {
        // The reason may name the file, as the path does.
        qCWarning(logApp, "Could not write the open-at-login entry");
        qCDebug(logApp, "Could not write %s: %s", qPrintable(path), qPrintable(failure->reason));
        return false;
    }
    return true;
}

} // namespace

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + entryName;
}

bool isEnabled()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return !isHiddenEntry(file.read(64 * 1024));
}

QString quoteArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString quoted;
    if (needsQuotes) {
        quoted += QLatin1Char('"');
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
    } else {
        quoted = argument;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The string-value escapes of the file come on top of the Exec quoting.
    QString escaped;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QString entry(const QString &program, bool hidden)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Wendlow\n"
                                  "Comment=On-device dictation\n"
                                  "Icon=com.pardu.wendlow\n"
                                  "Terminal=false\n");
    text += QStringLiteral("Exec=") + quoteArgument(program) + QLatin1Char(' ') + launchArgument + QLatin1Char('\n');
    text += QStringLiteral("X-GNOME-Autostart-enabled=") + (hidden ? QStringLiteral("false") : QStringLiteral("true"))
        + QLatin1Char('\n');
    if (hidden)
        text += QStringLiteral("Hidden=true\n");
    return text;
}

QString program()
{
    return QCoreApplication::applicationFilePath();
}

bool set(bool on, const QString &program)
{
    bool done = false;
    if (on) {
        done = write(entry(program));
    } else if (systemEntryExists()) {
        done = write(entry(program, true));
    } else {
        QFile::remove(entryPath());
        done = !QFileInfo::exists(entryPath());
    }
    if (!done)
        qCWarning(logApp, "Open at login could not be turned %s", on ? "on" : "off");
    return done;
}

bool followThisProgram(const QString &program)
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.read(64 * 1024);
    file.close();
    if (isHiddenEntry(content))
        return false;
    // The entry names its program first, quoted as this file writes it.
    const QByteArray quoted = quoteArgument(program).toUtf8();
    const QByteArray exec = mainValue(content, "Exec").value_or(QByteArray());
    if (exec == quoted || exec.startsWith(quoted + ' '))
        return false;
    if (isBuild(program) && startsAnInstalledProgram(exec)) {
        qCInfo(logApp, "Open at login starts the installed program: this build leaves the entry as it is");
        return false;
    }
    qCInfo(logApp, "Open at login started another program: the entry now starts this one");
    return set(true, program);
}

void applyDefaultOnce()
{
    Defaults &defaults = Defaults::shared();
    if (defaults.boolValue(defaultAppliedKey).value_or(false))
        return;
    defaults.setBool(defaultAppliedKey, true);
    set(true);
}

} // namespace OpenAtLogin
