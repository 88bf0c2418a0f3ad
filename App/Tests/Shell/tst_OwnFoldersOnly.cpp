// The real program keeps to the folders that are Wendlow's: its launch sweep leaves a linked
// "Recordings" alone, a relative XDG base folder is ignored (nothing is written under the folder
// it was started in), and without a home folder to fall back on it says so and stops.
#include "DesktopTest.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "UuidName.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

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

} // namespace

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

    // Another recorder's folder, linked in as "Recordings", holding files named as Wendlow names
    // its own, two hours old: the launch sweep finds no record naming them and leaves them.
    void aLinkedRecordingsFolderIsLeftAlone()
    {
        WendlowProgram program;
        program.markSetUp();
        const QString data = program.dataHome() + QStringLiteral("/com.pardu.wendlow");
        const QString other = program.home() + QStringLiteral("/OtherRecorder");
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(other));
        QVERIFY(QFile::link(other, data + QStringLiteral("/Recordings")));
        QStringList theirs;
        for (int i = 0; i < 2; ++i) {
            const QString path = other + u'/' + UuidName::make({}, QStringLiteral(".wav"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("RIFF of another recorder") > 0);
            file.close();
            QVERIFY(age(path, 7200));
            theirs << path;
        }

        QVERIFY(program.start());
        QVERIFY2(program.waitForLog(firstWindowLine, longWait), qPrintable(logOf(program)));
        QVERIFY2(!program.hasLog(QStringLiteral("recordings that no record names")), qPrintable(logOf(program)));
        for (const QString &path : std::as_const(theirs))
            QVERIFY2(QFile::exists(path), qPrintable(QFileInfo(path).fileName() + QStringLiteral(" was removed")));
        QVERIFY(QFileInfo(data + QStringLiteral("/Recordings")).isSymLink());
        QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
        QCOMPARE(QDir(other).entryList(everything).size(), 2);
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
