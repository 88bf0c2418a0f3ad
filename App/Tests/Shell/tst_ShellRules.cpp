// The shell's rules as tables: stored switches read back from INI text, the autostart entry,
// the launch arguments, the opened addresses a running copy accepts and how many one hand-over
// takes, the first window size.
#include "Services/AppAppearance.h"
#include "Services/AppTheme.h"
#include "Services/DockIcon.h"
#include "Services/OpenAtLogin.h"
#include "Shell/LaunchArguments.h"
#include "Shell/MainWindow.h"
#include "Shell/SingleInstance.h"
#include "SmallVolume.h"
#include "Store/Defaults.h"
#include "Store/DemoMode.h"
#include "TestEnvironment.h"
#include "TextKit/AppVersion.h"
#include "Utils/NativePath.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A defaults file that holds the text under the key exactly as an INI file does (or nothing).
void storeRaw(const QString &key, const std::optional<QString> &text)
{
    // The folder is static so that each file outlives this call: Defaults goes on using the last
    // one after the function has returned. The counter gives every call a new file, so a row
    // without text cannot find the value an earlier row stored under the same key.
    static QTemporaryDir folder;
    static int number = 0;
    const QString file = folder.filePath(QStringLiteral("defaults-%1.conf").arg(++number));
    {
        // QSettings writes its file at the latest when it is destroyed, so the block has to end
        // before Defaults is pointed at the file. Without text nothing is set and the key is
        // absent, which differs from a key stored with an empty value.
        QSettings settings(file, QSettings::IniFormat);
        if (text)
            settings.setValue(key, *text);
    }
    Defaults::useFile(file);
}

// Splits an Exec value back into arguments by the Desktop Entry rules: first the string-value
// escapes of the file, then the quoting, then "%%".
QStringList unquoteExec(const QString &value)
{
    // This pass must come before the quoting, because a backslash in a quoted path is escaped
    // twice. Four backslashes in the file become two here and one in the pass below. A backslash
    // at the very end has nothing to escape and is kept.
    QString unescaped;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('t') ? QChar('\t')
                       : next == QLatin1Char('r') ? QChar('\r') : next;
        } else {
            unescaped += value[i];
        }
    }
    QStringList arguments;
    QString current;
    // Whether an argument has begun is kept apart from its text, so a pair of quotes with nothing
    // between them still counts as an argument, while several spaces in a row add none.
    bool quoted = false, inArgument = false;
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        // Inside quotes a space belongs to the argument and a backslash makes the next character
        // literal, even a quote. Outside quotes a backslash is an ordinary character.
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = inArgument = true;
        } else if (c == QLatin1Char(' ')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no space after it to end it, so it is added here.
    if (inArgument)
        arguments << current;
    // Percent signs are undone last, on the finished arguments: "100%%" becomes "100%". A single
    // percent sign stays as it is.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

// Gives what follows "Exec=" (five characters) on the first line that starts with it, still
// escaped and quoted. A key that merely ends in Exec, such as TryExec, does not match, and an
// entry without the line gives an empty string.
QString execValue(const QString &entry)
{
    for (const QString &line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    return {};
}

} // namespace

// Qt Test runs the slots in the order they are declared, and one with a "_data" partner once for
// each row. The defaults file chosen by storeRaw and the user's autostart entry are shared by the
// whole run, so a test that depends on either has to bring it into a known state first.
class TestShellRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every row, also when one failed and
    // returned early, so the tray answer forced in taskbarEntryFromTheStoredText cannot reach the
    // next test.
    void cleanup()
    {
        DockIcon::setTrayAvailableForTesting(std::nullopt);
    }

    // Only the exact words "light" and "dark" choose an appearance; another case, an unknown word
    // or nothing at all reads as system. The enum travels as an int, which Qt Test can store and
    // print without registering a type.
    void appearanceFromTheStoredText_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << std::optional<QString>() << int(AppAppearance::system);
        QTest::newRow("light") << std::optional<QString>(u"light"_qs) << int(AppAppearance::light);
        QTest::newRow("dark") << std::optional<QString>(u"dark"_qs) << int(AppAppearance::dark);
        QTest::newRow("Dark, another case") << std::optional<QString>(u"Dark"_qs) << int(AppAppearance::system);
        QTest::newRow("system") << std::optional<QString>(u"system"_qs) << int(AppAppearance::system);
        QTest::newRow("another word") << std::optional<QString>(u"sepia"_qs) << int(AppAppearance::system);
        QTest::newRow("empty") << std::optional<QString>(QString()) << int(AppAppearance::system);
    }

    void appearanceFromTheStoredText()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(int, expected);
        storeRaw(AppAppearance::defaultsKey, stored);
        QCOMPARE(int(AppAppearance::current().value()), expected);
    }

    // The desktop's wish has three states: dark, light, and no answer. It counts only for the
    // system setting, where no answer means light; a fixed light or dark wins over it in both
    // directions.
    void appearanceResolves_data()
    {
        QTest::addColumn<int>("appearance");
        QTest::addColumn<std::optional<bool>>("desktopDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("system, desktop dark") << int(AppAppearance::system) << std::optional<bool>(true) << true;
        QTest::newRow("system, desktop light") << int(AppAppearance::system) << std::optional<bool>(false) << false;
        QTest::newRow("system, no portal") << int(AppAppearance::system) << std::optional<bool>() << false;
        QTest::newRow("light on a dark desktop") << int(AppAppearance::light) << std::optional<bool>(true) << false;
        QTest::newRow("dark on a light desktop") << int(AppAppearance::dark) << std::optional<bool>(false) << true;
    }

    void appearanceResolves()
    {
        QFETCH(int, appearance);
        QFETCH(std::optional<bool>, desktopDark);
        QFETCH(bool, dark);
        QCOMPARE(AppTheme::resolvesDark(AppAppearance(AppAppearance::Value(appearance)), desktopDark), dark);
    }

    void thePaletteFollowsTheSetting()
    {
        // The desktop is made dark before the setting becomes light, so the first comparison shows
        // the setting winning over the desktop. Going back to system must then bring the dark
        // palette although the desktop's wish is not told again.
        AppTheme::shared().start();
        AppTheme::shared().setDesktopPrefersDark(true);
        AppAppearance::setCurrent(AppAppearance::light);
        QCOMPARE(qApp->palette().color(QPalette::Window), AppTheme::lightPalette().color(QPalette::Window));
        AppAppearance::setCurrent(AppAppearance::system);
        QVERIFY(AppTheme::shared().isDark());
        QCOMPARE(qApp->palette().color(QPalette::Window), AppTheme::darkPalette().color(QPalette::Window));
        // With the setting still on system, a desktop that stops answering counts as light.
        AppTheme::shared().setDesktopPrefersDark(std::nullopt);
        QVERIFY(!AppTheme::shared().isDark());
    }

    // The entry is hidden in just one case: the stored text is "false" and there is a tray. A word
    // that is no bool leaves it shown, and without a tray a stored "false" is overruled.
    void taskbarEntryFromTheStoredText_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << std::optional<QString>() << true << true;
        QTest::newRow("false") << std::optional<QString>(u"false"_qs) << true << false;
        QTest::newRow("true") << std::optional<QString>(u"true"_qs) << true << true;
        QTest::newRow("a word, not a bool") << std::optional<QString>(u"hidden"_qs) << true << true;
        QTest::newRow("false without a tray") << std::optional<QString>(u"false"_qs) << false << true;
    }

    void taskbarEntryFromTheStoredText()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, trayAvailable);
        QFETCH(bool, shown);
        DockIcon::setTrayAvailableForTesting(trayAvailable);
        storeRaw(DockIcon::defaultsKey, stored);
        QCOMPARE(DockIcon::isShown(), shown);
        // Whether hiding is possible follows the tray alone, whatever text is stored.
        QCOMPARE(DockIcon::canHide(), trayAvailable);
    }

    // The paths need the different layers of an Exec value: a space needs quoting, a percent sign
    // is doubled, and quotes, dollar signs, backslashes and backticks need a backslash inside the
    // quotes, which the file's own string rules then escape once more.
    void autostartEntryStartsThisProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << u"/usr/bin/wendlow"_qs;
        QTest::newRow("a space and a percent") << u"/home/a user/100% apps/wendlow"_qs;
        QTest::newRow("quotes, dollar, backslash, backtick") << u"/opt/we\"ird $HOME \\ `x`/wendlow"_qs;
    }

    void autostartEntryStartsThisProgram()
    {
        QFETCH(QString, program);
        QVERIFY(OpenAtLogin::set(true, program));
        QVERIFY(OpenAtLogin::isEnabled());
        QFile file(OpenAtLogin::entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(file.readAll());
        // Reading the entry back must give exactly two arguments. Without quoting, the path
        // "/home/a user/100% apps/wendlow" would fall into three pieces at its two spaces.
        QCOMPARE(unquoteExec(execValue(entry)), (QStringList{program, OpenAtLogin::launchArgument}));

        // The round trip above only proves that the writer and unquoteExec agree; this asks an
        // independent tool whether the whole entry is valid. When the tool is not installed,
        // waitForFinished returns false and the test fails rather than being skipped.
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {OpenAtLogin::entryPath()});
        QVERIFY(validate.waitForFinished(20000));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

        // With no system entry of the same name, switching off leaves no file behind. The next
        // test covers the case where a file has to stay.
        QVERIFY(OpenAtLogin::set(false));
        QVERIFY(!OpenAtLogin::isEnabled());
        QVERIFY(!QFile::exists(OpenAtLogin::entryPath()));
    }

    void autostartOffHidesASystemEntryOfTheSameName()
    {
        // Deleting the user's file would not be enough here: the desktop would still start the
        // entry from the system folder. A file of the same name in the user's folder takes
        // precedence over it, so switching off must leave one there that reads as disabled.
        QTemporaryDir system;
        QVERIFY(QDir().mkpath(system.filePath(u"autostart"_qs)));
        QFile entry(system.filePath(u"autostart/"_qs) + OpenAtLogin::entryName);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write(OpenAtLogin::entry(u"/usr/bin/wendlow"_qs).toUtf8());
        entry.close();
        qputenv("XDG_CONFIG_DIRS", system.path().toUtf8());
        QVERIFY(OpenAtLogin::set(false));
        qunsetenv("XDG_CONFIG_DIRS");
        QVERIFY(QFile::exists(OpenAtLogin::entryPath()));
        QVERIFY(!OpenAtLogin::isEnabled());
        QVERIFY(OpenAtLogin::set(false));
    }

    void autostartReportsAFailedWrite()
    {
        // The autostart folder is an ordinary file: nothing can be written below it.
        const QString folder = QFileInfo(OpenAtLogin::entryPath()).absolutePath();
        // Earlier tests may have left the folder in place, and a plain file cannot be created
        // under the name of an existing directory.
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!OpenAtLogin::set(true));
        QVERIFY(!OpenAtLogin::isEnabled());
        // While the blocker stands, the folder cannot be made again, and the tests after this one
        // write their entries there.
        QFile::remove(folder);
    }

    // Each start, while opening at login is on, leaves an entry that starts this program.
    void autostartFollowsThisProgram_data()
    {
        const QString self = u"/home/u/.local/bin/wendlow"_qs;
        // A line that a freshly made entry does not have. It survives only when the file is left
        // alone, so the rows can tell an untouched entry from one rewritten with the same content.
        const QString marker = u"X-Written-By=an earlier start\n"_qs;
        QTest::addColumn<std::optional<QString>>("before");
        QTest::addColumn<std::optional<QString>>("after");
        const std::optional<QString> none;
        QTest::newRow("the clone's build") << std::optional(OpenAtLogin::entry(u"/home/u/clone/build/default/App/wendlow"_qs) + marker)
                                           << std::optional(OpenAtLogin::entry(self));
        QTest::newRow("a path with a space and a percent")
            << std::optional(OpenAtLogin::entry(u"/home/u/my apps/100%/wendlow"_qs) + marker) << std::optional(OpenAtLogin::entry(self));
        // The other path starts with this program's whole path and goes on with "-old". A
        // comparison by prefix would take that entry for this program's own and leave it.
        QTest::newRow("a program whose path begins with this one's")
            << std::optional(OpenAtLogin::entry(self + u"-old"_qs) + marker) << std::optional(OpenAtLogin::entry(self));
        QTest::newRow("this program: untouched") << std::optional(OpenAtLogin::entry(self) + marker)
                                                 << std::optional(OpenAtLogin::entry(self) + marker);
        // This entry names another program, yet it must stay: it records that opening at login is
        // off, and rewriting it for this program could switch it on again.
        QTest::newRow("off: hidden, untouched") << std::optional(OpenAtLogin::entry(u"/old/wendlow"_qs, true))
                                                << std::optional(OpenAtLogin::entry(u"/old/wendlow"_qs, true));
        QTest::newRow("off: no entry, none made") << none << none;
    }

    void autostartFollowsThisProgram()
    {
        QFETCH(std::optional<QString>, before);
        QFETCH(std::optional<QString>, after);
        // The row without an entry needs the file gone, whatever the row before left. The folder
        // is made because the test of the failed write removes it.
        QFile::remove(OpenAtLogin::entryPath());
        QDir().mkpath(QFileInfo(OpenAtLogin::entryPath()).absolutePath());
        if (before) {
            // The file object lives only inside this block, so its text is flushed and closed
            // before followThisProgram reads the entry.
            QFile file(OpenAtLogin::entryPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before->toUtf8());
        }
        // The result tells whether the entry was changed. The first three rows expect true, since
        // their text differs afterwards; in the last three before equals after, two missing
        // entries included, and the result must be false.
        QCOMPARE(OpenAtLogin::followThisProgram(u"/home/u/.local/bin/wendlow"_qs), before != after);
        QFile file(OpenAtLogin::entryPath());
        // A missing file becomes an empty optional, so it cannot be mistaken for a file that is
        // there without content.
        const std::optional<QString> now =
            file.open(QIODevice::ReadOnly) ? std::optional(QString::fromUtf8(file.readAll())) : std::nullopt;
        QCOMPARE(now, after);
        QFile::remove(OpenAtLogin::entryPath());
    }

    // On a full disk the entry is not rewritten, and the one before stays whole; the log says so
    // without the path.
    void autostartOnAFullDiskKeepsTheEntry()
    {
        SmallVolume volume;
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        // Declared after the volume, the guard runs before the volume is destroyed, so
        // XDG_CONFIG_HOME never names a folder that has gone. It also runs when a check fails and
        // the test returns early.
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", configHome); });
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(volume.path()));
        // The first entry must be written while there is still room; only then is the volume
        // filled. The path is asked for after XDG_CONFIG_HOME was switched, so it lies on the
        // small volume.
        QVERIFY(OpenAtLogin::set(true, u"/usr/bin/wendlow"_qs));
        QFile entry(OpenAtLogin::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray before = entry.readAll();
        entry.close();
        QVERIFY(volume.fill());

        // The warning says what failed; the path, in the home folder, only a debug message names.
        QTest::ignoreMessage(QtWarningMsg, "Could not write the open-at-login entry");
        // ignoreMessage also demands that the expected warning really comes, and this line fails
        // the test on a warning that holds the volume's path. The path is escaped so that its
        // characters are matched literally.
        QTest::failOnWarning(QRegularExpression(QRegularExpression::escape(volume.path())));
        // The longer program path makes the new entry larger than the old one. Comparing all bytes
        // afterwards shows that the failed write neither shortened nor emptied the file.
        QVERIFY(!OpenAtLogin::set(true, u"/opt/a much longer path of another copy/bin/wendlow"_qs));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(entry.readAll(), before);
        QVERIFY(OpenAtLogin::isEnabled());
    }

    void openAtLoginDefaultOnlyOnce()
    {
        // Without this key the program counts as never having applied the default, so the first
        // call switches opening at login on. The second call comes after it was switched off by
        // hand and must leave it off.
        Defaults::shared().remove(OpenAtLogin::defaultAppliedKey);
        OpenAtLogin::applyDefaultOnce();
        QVERIFY(OpenAtLogin::isEnabled());
        QVERIFY(OpenAtLogin::set(false));
        OpenAtLogin::applyDefaultOnce();
        QVERIFY(!OpenAtLogin::isEnabled());
    }

    void launchArguments_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QByteArrayList>("existing"); // the files that are there
        QTest::addColumn<bool>("autostart");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<QStringList>("unknown");
        QTest::addColumn<QByteArrayList>("files");
        const QByteArrayList none;
        QTest::newRow("nothing") << none << none << false << false << false << QStringList{} << none;
        QTest::newRow("login") << QByteArrayList{"--autostart"} << none << true << false << false << QStringList{} << none;
        // The demo switch shows up neither among the unknown options nor among the files: it is
        // recognised and used up, although no column checks it.
        QTest::newRow("files and demo") << QByteArrayList{"-WendlowDemo", "a.wav", "b c.mp3"} << none << false << false
                                        << false << QStringList{} << QByteArrayList{"a.wav", "b c.mp3"};
        QTest::newRow("after -- everything is a file")
            << QByteArrayList{"--", "--autostart", "-x.wav"} << none << false << false << false << QStringList{}
            << QByteArrayList{"--autostart", "-x.wav"};
        QTest::newRow("help") << QByteArrayList{"--help"} << none << false << true << false << QStringList{} << none;
        QTest::newRow("-h is help") << QByteArrayList{"-h"} << none << false << true << false << QStringList{} << none;
        QTest::newRow("version beside a file") << QByteArrayList{"a.wav", "--version"} << none << false << false << true
                                               << QStringList{} << QByteArrayList{"a.wav"};
        QTest::newRow("a file named --help after --")
            << QByteArrayList{"--", "--help", "--version"} << none << false << false << false << QStringList{}
            << QByteArrayList{"--help", "--version"};
        // Names with a leading dash are files here because they are in the list of existing ones.
        // "good.wav" is not in that list and still counts, as a name without a dash is not looked
        // up.
        QTest::newRow("options of Qt that name files are files")
            << QByteArrayList{"-platform", "good.wav", "-style=x"} << QByteArrayList{"-platform", "-style=x"} << false
            << false << false << QStringList{} << QByteArrayList{"-platform", "good.wav", "-style=x"};
        QTest::newRow("an option Wendlow does not have")
            << QByteArrayList{"--verbose", "a.wav"} << none << false << false << false << QStringList{u"--verbose"_qs}
            << QByteArrayList{"a.wav"};
        // "-platform" does not take the next argument as its value: "xcb" becomes a file of its
        // own, and the two names with a dash that are not there are reported as unknown.
        QTest::newRow("an option of Qt that names no file")
            << QByteArrayList{"-platform", "xcb", "-x.wav"} << QByteArrayList{"xcb"} << false << false << false
            << QStringList{u"-platform"_qs, u"-x.wav"_qs} << QByteArrayList{"xcb"};
        QTest::newRow("a lone dash") << QByteArrayList{"-"} << none << false << false << false << QStringList{u"-"_qs}
                                     << none;
        // Parsing reports both findings and ranks neither; which one matters more is left to the
        // caller.
        QTest::newRow("an unknown option beside help") << QByteArrayList{"--help", "--verbose"} << none << false << true
                                                       << false << QStringList{u"--verbose"_qs} << none;
        QTest::newRow("after -- no option is unknown")
            << QByteArrayList{"--", "--verbose", "-"} << none << false << false << false << QStringList{}
            << QByteArrayList{"--verbose", "-"};
        // Paths stay byte arrays because decoding them to text could lose bytes that are not
        // UTF-8. The name with \xfe is a file because it exists, the one with \xfd because it
        // follows "--".
        QTest::newRow("a name that is not UTF-8 keeps its bytes")
            << QByteArrayList{"bad\xff.wav", "-\xfe.wav", "--", "-\xfd.wav"} << QByteArrayList{"-\xfe.wav"} << false
            << false << false << QStringList{} << QByteArrayList{"bad\xff.wav", "-\xfe.wav", "-\xfd.wav"};
    }

    void launchArguments()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArrayList, existing);
        QFETCH(bool, autostart);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(QStringList, unknown);
        QFETCH(QByteArrayList, files);
        // The rule for what exists is passed in, so the rows do not depend on what lies in the
        // current folder.
        const LaunchArguments launch =
            LaunchArguments::parse(arguments, [&](const QByteArray &path) { return existing.contains(path); });
        QCOMPARE(launch.autostart, autostart);
        QCOMPARE(launch.help, help);
        QCOMPARE(launch.version, version);
        QCOMPARE(launch.unknownOptions, unknown);
        QCOMPARE(launch.files, files);
    }

    // The session manager restarts Wendlow with "-session ID": a login launch, the id kept for Qt.
    void sessionRestarts_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("atLogin");
        QTest::addColumn<QStringList>("unknown");
        QTest::addColumn<QByteArrayList>("files");
        // A second copy with this command line calls on the running one.
        QTest::addColumn<bool>("asks");
        QTest::newRow("a restart by the session manager")
            << QByteArrayList{"-session", "10d2a_1766030000_1"} << u"10d2a_1766030000_1"_qs << true << QStringList{}
            << QByteArrayList{} << false;
        QTest::newRow("the login entry") << QByteArrayList{"--autostart"} << QString() << true << QStringList{}
                                         << QByteArrayList{} << false;
        // The argument after "-session" is taken as the id whatever it looks like, which is why
        // the test also checks that help stays false.
        QTest::newRow("an id like an option is the id") << QByteArrayList{"-session", "--help"} << u"--help"_qs << true
                                                        << QStringList{} << QByteArrayList{} << false;
        QTest::newRow("a restart with a file") << QByteArrayList{"-session", "10d2a_1", "a.wav"} << u"10d2a_1"_qs << true
                                               << QStringList{} << QByteArrayList{"a.wav"} << true;
        // With nothing after it, "-session" is an unknown option like any other, and the launch
        // does not count as one at login.
        QTest::newRow("-session without an id") << QByteArrayList{"-session"} << QString() << false
                                                << QStringList{u"-session"_qs} << QByteArrayList{} << true;
        QTest::newRow("-session after -- is a file") << QByteArrayList{"--", "-session", "x"} << QString() << false
                                                     << QStringList{} << QByteArrayList{"-session", "x"} << true;
        QTest::newRow("a launch by hand") << QByteArrayList{} << QString() << false << QStringList{} << QByteArrayList{}
                                          << true;
    }

    void sessionRestarts()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QString, session);
        QFETCH(bool, atLogin);
        QFETCH(QStringList, unknown);
        QFETCH(QByteArrayList, files);
        QFETCH(bool, asks);
        const LaunchArguments launch = LaunchArguments::parse(arguments, [](const QByteArray &) { return false; });
        QCOMPARE(launch.session, session);
        QCOMPARE(launch.atLogin(), atLogin);
        QCOMPARE(launch.help, false);
        QCOMPARE(launch.unknownOptions, unknown);
        QCOMPARE(launch.files, files);
        QCOMPARE(launch.asksTheRunningCopy(), asks);
    }

    // The command registered with the session manager names the program and reads back as a
    // login launch with the session's id.
    void theRestartCommandIsALoginLaunch()
    {
        const QStringList command = LaunchArguments::restartCommand(u"/opt/Ann's apps/wendlow"_qs, u"10d2a_17_3"_qs);
        QCOMPARE(command.first(), u"/opt/Ann's apps/wendlow"_qs);
        QByteArrayList arguments;
        // parse takes the arguments without the program's name, so the first element is left out.
        // The command is a list and not a shell line: the space and the apostrophe in the path
        // need no quoting.
        for (const QString &argument : command.mid(1))
            arguments << argument.toUtf8();
        const LaunchArguments launch = LaunchArguments::parse(arguments, [](const QByteArray &) { return false; });
        QVERIFY(launch.autostart);
        QCOMPARE(launch.session, u"10d2a_17_3"_qs);
        QVERIFY(launch.unknownOptions.isEmpty());
        QVERIFY(launch.files.isEmpty());
    }

    // Without a rule of its own, a file counts when it is there, in the current folder.
    void aNameLikeAnOptionIsAFileWhenItIsThere()
    {
        QTemporaryDir folder;
        QVERIFY(QFile(folder.filePath(u"-x.wav"_qs)).open(QIODevice::WriteOnly));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        // This guard is declared after the folder and so runs first: the process has left the
        // folder by the time it is deleted.
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        // No rule is passed, so parse looks at the disk itself and finds a relative name in the
        // current folder. Only "-x.wav" was created there; "-y.wav" stays an unknown option.
        const LaunchArguments launch = LaunchArguments::parse({"-x.wav", "-y.wav"});
        QCOMPARE(launch.files, QByteArrayList{"-x.wav"});
        QCOMPARE(launch.unknownOptions, QStringList{u"-y.wav"_qs});
    }

    void usageNamesEveryOption()
    {
        const QString usage = LaunchArguments::usageText();
        // The options of a line: "  -h, --help    show …" lists "-h" and "--help".
        QStringList listed;
        // Only indented lines count. Within one, the options end at the first double space, so an
        // option named merely in a description is not taken as listed.
        for (const QString &line : usage.split(QLatin1Char('\n')))
            if (line.startsWith(u"  "_qs))
                listed << line.trimmed().section(u"  "_qs, 0, 0).split(u", "_qs);
        // This list is kept by hand: a new option is checked against the usage text only once it
        // is added here.
        for (const QString &option : {OpenAtLogin::launchArgument, DemoMode::launchArgument, LaunchArguments::helpArgument,
                                      LaunchArguments::shortHelpArgument, LaunchArguments::versionArgument, u"--"_qs})
            QVERIFY2(listed.contains(option), qPrintable(listed.join(u" | "_qs)));
        QVERIFY(usage.startsWith(u"Usage: wendlow "_qs));
        QVERIFY(usage.endsWith(u'\n'));
        QCOMPARE(LaunchArguments::versionText(), u"Wendlow "_qs + AppVersion::current().display() + u"\n"_qs);
        QCOMPARE(LaunchArguments::unknownOptionText(u"--verbose"_qs), u"wendlow: unknown option '--verbose'\n"_qs);
    }

    void forwardedFilesAreAbsolute()
    {
        // Relative names are joined to the folder passed in, not to the current one: "../up" seen
        // from /home/u/Music is /home/u/up. A "#" must become %23, or it would begin a fragment,
        // and bytes that are not UTF-8 are encoded one by one.
        QCOMPARE(SingleInstance::fileUris({"talk.wav", "../up/a b#1.wav", "/abs/x.mp3", "bad\xff.wav", "/abs/./c\xe9.mp3"},
                                          "/home/u/Music"),
                 (QStringList{u"file:///home/u/Music/talk.wav"_qs, u"file:///home/u/up/a%20b%231.wav"_qs,
                              u"file:///abs/x.mp3"_qs, u"file:///home/u/Music/bad%FF.wav"_qs, u"file:///abs/c%E9.mp3"_qs}));
    }

    void acceptedOpenedAddresses_data()
    {
        QTest::addColumn<QString>("uri");
        // Empty means that the address is refused. Taken are file addresses with an absolute path,
        // no query and either no host or localhost.
        QTest::addColumn<QByteArray>("accepted"); // the path's bytes
        QTest::newRow("absolute local file") << u"file:///home/u/a%20b.wav"_qs << QByteArray("/home/u/a b.wav");
        QTest::newRow("localhost") << u"file://localhost/tmp/x.wav"_qs << QByteArray("/tmp/x.wav");
        QTest::newRow("dot segments are cleaned") << u"file:///tmp/a/../x.wav"_qs << QByteArray("/tmp/x.wav");
        QTest::newRow("a name that is not UTF-8") << u"file:///tmp/bad%FF.wav"_qs << QByteArray("/tmp/bad\xff.wav");
        // The ".." removes the undecodable segment before it and the "." disappears, leaving
        // /tmp/a/, while the \xff in the file's name must come through the cleaning unchanged.
        QTest::newRow("not UTF-8, dot segments cleaned")
            << u"file:///tmp/%FE/../a/./bad%FF.wav"_qs << QByteArray("/tmp/a/bad\xff.wav");
        QTest::newRow("web address") << u"https://example.com/x.wav"_qs << QByteArray();
        QTest::newRow("another host") << u"file://server/share/x.wav"_qs << QByteArray();
        QTest::newRow("relative file uri") << u"file:x.wav"_qs << QByteArray();
        QTest::newRow("a bare path") << u"/tmp/x.wav"_qs << QByteArray();
        QTest::newRow("with a query") << u"file:///tmp/x.wav?y"_qs << QByteArray();
        QTest::newRow("empty") << QString() << QByteArray();
    }

    void acceptedOpenedAddresses()
    {
        QFETCH(QString, uri);
        QFETCH(QByteArray, accepted);
        const QList<QUrl> files = SingleInstance::acceptedFiles({uri});
        if (accepted.isEmpty()) {
            QVERIFY(files.isEmpty());
        } else {
            QCOMPARE(files.size(), 1);
            // Both views of the path are checked: its raw bytes, and the text as QFile decodes it,
            // so that code opening the file by either one reaches the same file.
            QCOMPARE(NativePath::of(files.first()), accepted);
            QCOMPARE(files.first().toLocalFile(), QFile::decodeName(accepted));
        }
    }

    // Open answers its caller before anything is queued: ten thousand files are handed on from
    // the event loop, in one piece, after the call has returned.
    void openAnswersBeforeTheFilesAreQueued()
    {
        SingleInstance instance;
        QSignalSpy opened(&instance, &SingleInstance::opened);
        QStringList uris;
        for (int i = 0; i < 10000; ++i)
            uris << QStringLiteral("file:///tmp/hand-over/%1.wav").arg(i);
        instance.Open(uris, {});
        // Nothing has run the event loop since the call, so a count of 0 shows that the signal was
        // not sent from within Open. QTRY_COMPARE then runs the loop until it arrives.
        QCOMPARE(opened.count(), 0);
        QTRY_COMPARE(opened.count(), 1);
        const auto files = opened.first().first().value<QList<QUrl>>();
        QCOMPARE(files.size(), 10000);
        QCOMPARE(files.last().toLocalFile(), QStringLiteral("/tmp/hand-over/9999.wav"));

        // An address that is refused leaves nothing to open, so no signal may follow. Events are
        // processed first, as a queued signal would not have been counted yet.
        instance.Open({QStringLiteral("https://example.com/x.wav")}, {});
        QCoreApplication::processEvents();
        QCOMPARE(opened.count(), 1);
    }

    // One hand-over takes at most the bound, counted in addresses before any is looked at; the
    // rest are left out, and the user is told how many.
    void aHandOverTakesAtMostTheBound_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("webFirst"); // the first address is not a local file
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("leftOut");
        QTest::newRow("at the bound") << 10000 << false << 10000 << 0;
        QTest::newRow("one beyond") << 10001 << false << 10000 << 1;
        QTest::newRow("200 000") << 200000 << false << 10000 << 190000;
        // The cut comes before the check: of 10001 addresses the first 10000 are kept and 1 is
        // left out, then the web address among those kept is dropped, which leaves 9999 files.
        QTest::newRow("an address that is no file still counts") << 10001 << true << 9999 << 1;
    }

    void aHandOverTakesAtMostTheBound()
    {
        QFETCH(int, count);
        QFETCH(bool, webFirst);
        QFETCH(int, taken);
        QFETCH(int, leftOut);
        QStringList uris;
        for (int i = 0; i < count; ++i)
            uris << QStringLiteral("file:///tmp/hand-over/%1.wav").arg(i);
        if (webFirst)
            uris.first() = u"https://example.com/x.wav"_qs;
        SingleInstance instance;
        QSignalSpy opened(&instance, &SingleInstance::opened);
        instance.Open(uris, {});
        QTRY_COMPARE(opened.count(), 1);
        const auto files = opened.first().at(0).value<QList<QUrl>>();
        QCOMPARE(files.size(), taken);
        // The last file taken is number 9999 in every row, also with the web address first, since
        // that one replaces number 0. This ties the numbers in the rows to handOverLimit: a
        // changed limit needs changed rows.
        QCOMPARE(files.last().toLocalFile(), QStringLiteral("/tmp/hand-over/%1.wav").arg(SingleInstance::handOverLimit - 1));
        QCOMPARE(opened.first().at(1).value<qsizetype>(), qsizetype(leftOut));
        // The spaces around the number make the match exact: a 1 is not found inside 10000 or
        // 190000.
        if (leftOut > 0)
            QVERIFY(SingleInstance::leftOutMessage(taken, leftOut).contains(u" left out "_qs + QString::number(leftOut) + u" "_qs));
    }

    void firstWindowSize_data()
    {
        // The sizes fit 40 less than the available width and height, held to at most 760 by 1000.
        // A height of 875 gives 835, 1400 would give 1360 and is capped at 1000, 1040 meets the
        // cap exactly, and 700 by 600 gives 660 by 560. The first row's offset of 25 from the top
        // changes nothing.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1440 × 875") << QRect(0, 25, 1440, 875) << QSize(760, 835);
        QTest::newRow("large screen") << QRect(0, 0, 2560, 1400) << QSize(760, 1000);
        QTest::newRow("1040 high, exactly the cap") << QRect(0, 0, 1920, 1040) << QSize(760, 1000);
        QTest::newRow("small screen") << QRect(0, 0, 700, 600) << QSize(660, 560);
    }

    void firstWindowSize()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QCOMPARE(MainWindow::firstSize(available), size);
    }
};

// The palette test needs a GUI application, so a plain QCoreApplication would not do here. The moc
// file is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
WENDLOW_TEST_MAIN_WITH(TestShellRules, QApplication)
#include "tst_ShellRules.moc"
