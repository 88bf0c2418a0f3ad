// The real program keeps to the folders that are Wendlow's: through a linked "Recordings" or
// "Received Files" its launch sweep removes only what Wendlow left there, a relative XDG base
// folder is ignored (nothing is written under the folder it was started in), and without a home
// folder to fall back on it says so and stops.
#include "DesktopTest.h"
#include "IntakeKit/AudioIntake.h"
#include "PrivateBus.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"
#include "Utils/UuidName.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/stat.h>

namespace {

constexpr int longWait = 30000;
const QString firstWindowLine = QStringLiteral("First window: ");
const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool age(const QString &path, qint64 seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
           && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime);
}

QString logOf(WendlowProgram &program)
{
    return program.log().join(QLatin1Char('\n'));
}

bool write(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF of another recorder") > 0;
}

bool isThere(const QString &path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

QString dataFolder(const WendlowProgram &program)
{
    return program.dataHome() + QStringLiteral("/com.pardu.wendlow");
}

// What a launch leaves, and what it logs.
struct Expected
{
    QStringList kept;
    QStringList gone;
    QStringList logged;
    QStringList notLogged;
    QHash<QString, int> entries; // how many entries a folder holds once the program ended
};

// What the test puts on disk before the launch.
using Layout = std::function<void(WendlowProgram &, Expected &)>;

} // namespace

Q_DECLARE_METATYPE(Layout)

class TestOwnFoldersOnly : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(QFile::exists(WendlowProgram::binary()));
        // So that a launch at login of a program set up opens no window.
        QVERIFY(PrivateBus::setAccessibilityEnabled(true));
    }

    // "Recordings" or "Received Files" linked to a folder elsewhere: Wendlow writes through the
    // link, and its launch sweep removes there what it left, nothing else. Through a linked
    // "Recordings" only the recordings that expired records name go, not files named as Wendlow
    // names its own that no record names; through a linked "Received Files", only the per-drop
    // folders it made. Files two hours old, records two days old, History kept one day.
    void linkedFoldersLoseOnlyWhatWendlowLeft_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::newRow("Recordings linked to another recorder's folder, no record naming its files")
            << Layout([](WendlowProgram &program, Expected &expected) {
                   const QString other = program.home() + QStringLiteral("/OtherRecorder");
                   QVERIFY(QDir().mkpath(other) && QDir().mkpath(dataFolder(program)));
                   QVERIFY(QFile::link(other, dataFolder(program) + QStringLiteral("/Recordings")));
                   for (int i = 0; i < 2; ++i) {
                       const QString path = other + u'/' + UuidName::make({}, QStringLiteral(".wav"));
                       QVERIFY(write(path) && age(path, 7200));
                       expected.kept << path;
                   }
                   expected.kept << dataFolder(program) + QStringLiteral("/Recordings");
                   expected.entries.insert(other, 2);
                   expected.notLogged << QStringLiteral("recordings that no record names");
               });
        QTest::newRow("Recordings moved to another disk, two expired records naming two of its files")
            << Layout([](WendlowProgram &program, Expected &expected) {
                   const QString data = dataFolder(program);
                   const QString moved = program.home() + QStringLiteral("/OtherDisk/Recordings");
                   QVERIFY(QDir().mkpath(moved) && QDir().mkpath(data));
                   QVERIFY(QFile::link(moved, data + QStringLiteral("/Recordings")));
                   program.setDefault(KeepHistory::defaultsKey, KeepHistory(KeepHistory::oneDay).id());
                   auto store = WendlowStore::container(data);
                   const QDateTime twoDaysAgo = QDateTime::currentDateTimeUtc().addDays(-2);
                   for (const DictationStatus status : {DictationStatus::cancelled, DictationStatus::typed, DictationStatus::failed}) {
                       const auto name = AudioFiles::save(std::vector<float>(1600, 0.1f), 16000, data);
                       QVERIFY(name && age(moved + u'/' + *name, 7200));
                       store->mainContext().insert(new Dictation({.date = twoDaysAgo, .text = QStringLiteral("words"),
                                                                  .status = status, .audioFileName = *name, .duration = 0.1}));
                       // A failed dictation's recording stays for as long as its record does.
                       (status == DictationStatus::failed ? expected.kept : expected.gone) << moved + u'/' + *name;
                   }
                   QVERIFY(store->mainContext().save());
                   const QString unnamed = moved + u'/' + UuidName::make({}, QStringLiteral(".wav"));
                   QVERIFY(write(unnamed) && age(unnamed, 7200));
                   expected.kept << unnamed << data + QStringLiteral("/Recordings");
                   expected.entries.insert(moved, 2);
                   expected.logged << QStringLiteral("Swept 2 expired history records")
                                   << QStringLiteral("Recordings not swept: it is not a folder of its own");
                   expected.notLogged << QStringLiteral("recordings that no record names");
               });
        QTest::newRow("Received Files moved to another disk, with a share killed halfway and folders not Wendlow's, private or not")
            << Layout([](WendlowProgram &program, Expected &expected) {
                   const QString moved = program.home() + QStringLiteral("/OtherDisk/Received Files");
                   QVERIFY(QDir().mkpath(moved) && QDir().mkpath(dataFolder(program)));
                   QVERIFY(QFile::link(moved, dataFolder(program) + QStringLiteral("/Received Files")));
                   // Each holds a copy whole and a partial one that nobody writes any more; only
                   // the drop Wendlow made (and marked) is its own, whatever the others' modes.
                   const auto killedShare = [&](const QString &drop, mode_t mode) {
                       const bool made = QDir().mkpath(drop) && ::chmod(QFile::encodeName(drop).constData(), mode) == 0
                                         && write(drop + QStringLiteral("/talk.m4a"))
                                         && write(drop + u'/' + UuidName::make(QStringLiteral("."), QStringLiteral(".partial")));
                       return made ? drop : QString();
                   };
                   const QString wendlows = killedShare(AudioIntake::newFolder(moved), 0700);
                   const QString usersOwn = killedShare(moved + u'/' + UuidName::make(), 0755);
                   const QString usersPrivate = killedShare(moved + u'/' + UuidName::make(), 0700);
                   QVERIFY(!wendlows.isEmpty() && !usersOwn.isEmpty() && !usersPrivate.isEmpty());
                   const QString notes = moved + QStringLiteral("/notes.txt");
                   QVERIFY(write(notes));
                   expected.gone << wendlows;
                   expected.kept << usersOwn + QStringLiteral("/talk.m4a") << usersPrivate + QStringLiteral("/talk.m4a")
                                 << notes << dataFolder(program) + QStringLiteral("/Received Files");
                   expected.entries.insert(moved, 3);
                   expected.logged << QStringLiteral("Swept 1 received item(s)");
               });
    }

    void linkedFoldersLoseOnlyWhatWendlowLeft()
    {
        QFETCH(Layout, layout);
        WendlowProgram program;
        program.markSetUp();
        Expected expected;
        layout(program, expected);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(program.start());
        QVERIFY2(program.waitForLog(firstWindowLine, longWait), qPrintable(logOf(program)));
        for (const QString &line : std::as_const(expected.logged))
            QVERIFY2(program.hasLog(line), qPrintable(logOf(program)));
        for (const QString &line : std::as_const(expected.notLogged))
            QVERIFY2(!program.hasLog(line), qPrintable(logOf(program)));
        const auto shown = [&](const QString &path) { return QDir(program.home()).relativeFilePath(path); };
        for (const QString &path : std::as_const(expected.gone))
            QVERIFY2(!isThere(path), qPrintable(shown(path) + QStringLiteral(" is still there")));
        for (const QString &path : std::as_const(expected.kept))
            QVERIFY2(isThere(path), qPrintable(shown(path) + QStringLiteral(" was removed")));
        QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
        for (const QString &path : std::as_const(expected.kept))
            QVERIFY2(isThere(path), qPrintable(shown(path) + QStringLiteral(" was removed")));
        for (auto folder = expected.entries.cbegin(); folder != expected.entries.cend(); ++folder)
            QCOMPARE(QDir(folder.key()).entryList(everything).size(), folder.value());
    }

    // The XDG rule: a base folder that is not an absolute path is ignored, and its place in the
    // home folder is used.
    void relativeBaseFoldersAreIgnored_data()
    {
        QTest::addColumn<QStringList>("relative"); // set to a relative path
        QTest::newRow("XDG_DATA_HOME") << QStringList{"XDG_DATA_HOME"};
        QTest::newRow("XDG_CONFIG_HOME") << QStringList{"XDG_CONFIG_HOME"};
        QTest::newRow("all four") << QStringList{"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"};
    }

    void relativeBaseFoldersAreIgnored()
    {
        QFETCH(QStringList, relative);
        WendlowProgram program;
        program.markSetUp(); // in $HOME/.config, where the settings are then read from
        QTemporaryDir started; // the folder it is started in
        for (const QString &name : std::as_const(relative))
            program.environment().insert(name, name.section(u'_', 1, 1).toLower());

        QVERIFY(program.start({QStringLiteral("--autostart")}, started.path()));
        QVERIFY2(program.waitForLog(firstWindowLine, longWait), qPrintable(logOf(program)));
        QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));

        QCOMPARE(QDir(started.path()).entryList(everything), QStringList());
        QVERIFY(QFile::exists(program.home() + QStringLiteral("/.local/share/com.pardu.wendlow/Wendlow.store")));
        // Setup was found complete in the home folder's settings.
        QVERIFY2(program.hasLog(firstWindowLine + QStringLiteral("none")), qPrintable(logOf(program)));
        for (const QString &name : std::as_const(relative))
            QVERIFY2(program.hasLog(name + QStringLiteral(" is not an absolute path and is ignored")), qPrintable(name));
    }

    // With no home folder to fall back on, nothing is written under "/": the program says why on
    // standard error and ends with a failure. Base folders that are all absolute need no home.
    void withoutAHomeItStops_data()
    {
        QTest::addColumn<QString>("home"); // "-": unset
        QTest::addColumn<bool>("baseFolders"); // every XDG base folder set, absolute
        QTest::addColumn<QString>("why");
        QTest::newRow("HOME unset") << "-" << false << "HOME is not set";
        QTest::newRow("HOME the root folder") << "/" << false << "HOME is the root folder “/”";
        QTest::newRow("HOME unset, every base folder absolute") << "-" << true << "";
    }

    void withoutAHomeItStops()
    {
        QFETCH(QString, home);
        QFETCH(bool, baseFolders);
        QFETCH(QString, why);
        WendlowProgram program;
        program.markSetUp();
        QProcessEnvironment &environment = program.environment();
        if (home == QLatin1String("-"))
            environment.remove(QStringLiteral("HOME"));
        else
            environment.insert(QStringLiteral("HOME"), home);
        if (!baseFolders) {
            for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
                environment.remove(QLatin1String(name));
        }
        // Where the user's files would go with "/" for a home.
        const QStringList underRoot{QStringLiteral("/.local/share/com.pardu.wendlow"), QStringLiteral("/.config/com.pardu.wendlow"),
                                    QStringLiteral("/.local/state/com.pardu.wendlow"), QStringLiteral("/.cache/com.pardu.wendlow")};
        const auto present = [&] {
            QStringList there;
            for (const QString &path : underRoot)
                if (QFileInfo::exists(path))
                    there << path;
            return there;
        };
        const QStringList before = present();

        QVERIFY(program.start());
        if (why.isEmpty()) {
            QVERIFY2(program.waitForLog(firstWindowLine, longWait), qPrintable(logOf(program)));
            QVERIFY(QFile::exists(program.dataHome() + QStringLiteral("/com.pardu.wendlow/Wendlow.store")));
            QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
            return;
        }
        const std::optional<int> status = program.waitForExit(longWait);
        QVERIFY2(status.has_value() && *status != 0, qPrintable(logOf(program)));
        QVERIFY2(program.hasLog(QStringLiteral("wendlow: there is no home folder to keep your history and settings in (")
                                + why + QStringLiteral("). Set HOME to your home folder, then start Wendlow again.")),
                 qPrintable(logOf(program)));
        QCOMPARE(present(), before);
    }
};

WENDLOW_TEST_MAIN_WITH(TestOwnFoldersOnly, QApplication)
#include "tst_OwnFoldersOnly.moc"
