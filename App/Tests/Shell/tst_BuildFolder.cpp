// The build folder that scripts/run, test, bench and screenshots configure (scripts/configure),
// on a small project with this checkout's presets: one configured in this clone is kept as it
// is, one configured for a clone in another place (moved, or the folder copied from another
// clone) is made afresh with a line that says so, and one reached through a link out of the
// clone is left as it is, with a line that says what to do.
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The checkout under test, fixed at compile time; makeClone takes the real script and presets from
// here.
const QString sourceDir = QStringLiteral(WENDLOW_SOURCE_DIR);
constexpr int longWait = 600000;

// A run that timed out, crashed or never started keeps -1, which no row expects, so it can't pass
// for the script's own 0 or 1.
struct Run
{
    int exitCode = -1;
    QString output;
};

// Runs the clone's own copy of the script, not the checkout's. Both channels are merged because
// the test compares everything printed, errors included.
Run configure(const QString &clone)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), {clone + QStringLiteral("/scripts/configure"), QStringLiteral("default")});
    if (!process.waitForFinished(longWait) || process.exitStatus() != QProcess::NormalExit)
        return {-1, QString::fromUtf8(process.readAll())};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// The project asks for no languages (NONE), so configuring needs no compiler. QFile::copy refuses
// to overwrite, so the clone's path must be a fresh one; a second call on it returns false.
bool makeClone(const QString &clone)
{
    if (!QDir().mkpath(clone + QStringLiteral("/scripts")))
        return false;
    QFile project(clone + QStringLiteral("/CMakeLists.txt"));
    if (!project.open(QIODevice::WriteOnly))
        return false;
    project.write("cmake_minimum_required(VERSION 3.25)\nproject(Fixture NONE)\n");
    return QFile::copy(sourceDir + QStringLiteral("/scripts/configure"), clone + QStringLiteral("/scripts/configure"))
        && QFile::copy(sourceDir + QStringLiteral("/CMakePresets.json"), clone + QStringLiteral("/CMakePresets.json"));
}

// Creates an empty file, or empties an existing one. The folder must exist already, so a true
// result also shows that configuring made it.
bool touch(const QString &path)
{
    return QFile(path).open(QIODevice::WriteOnly);
}

// Reads which source folder CMake configured this build folder for. A missing cache or entry gives
// an empty string, which fails the comparisons with a real path.
QString cachedSourceDir(const QString &build)
{
    QFile cache(build + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly))
        return {};
    for (const QString &line : QString::fromUtf8(cache.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("CMAKE_HOME_DIRECTORY:INTERNAL=")))
            return line.section(QLatin1Char('='), 1);
    return {};
}

} // namespace

// One data-driven test: configure a clone, plant a marker in its build folder, change the
// surroundings as the row's history says, configure again, then judge by the exit code, output,
// marker and cache.
class TestBuildFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aBuildFolderOfAnotherPlaceIsConfiguredAfresh_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<int>("exitCode");
        // The %1 stands for the temporary folder, known only when the row runs; an empty line
        // means the script must print nothing.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("kept");
        QTest::newRow("configured in this clone: kept") << u"here"_qs << 0 << QString() << true;
        QTest::newRow("the clone reached through a link: kept") << u"through a link"_qs << 0 << QString() << true;
        QTest::newRow("the clone moved: afresh")
            << u"moved"_qs << 0 << u"build/default was configured for %1/clone; configuring it afresh for %1/moved."_qs
            << false;
        QTest::newRow("a build folder copied from another clone: afresh")
            << u"copied"_qs << 0 << u"build/default was configured for %1/clone; configuring it afresh for %1/moved."_qs
            << false;
        QTest::newRow("a build folder that is a link out of the clone: left")
            << u"linked"_qs << 1
            << u"build/default was configured for %1/clone and leads out of this folder through a link: remove it or point it elsewhere, then run again."_qs
            << true;
    }

    void aBuildFolderOfAnotherPlaceIsConfiguredAfresh()
    {
        QFETCH(QString, history);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        QFETCH(bool, kept);
        QTemporaryDir folder;
        // Links are resolved first, because the script's message and CMake's cache are compared
        // with these paths as exact text.
        const QString top = QDir(folder.path()).canonicalPath();
        const QString clone = top + QStringLiteral("/clone");
        QVERIFY(makeClone(clone));
        const Run first = configure(clone);
        QVERIFY2(first.exitCode == 0, qPrintable(first.output));
        QString build = clone + QStringLiteral("/build/default");
        // CMake knows nothing of this file, so it survives configuring in place and disappears
        // when the folder is made afresh.
        QVERIFY(touch(build + QStringLiteral("/marker")));

        // Where the second configure runs, and the build folder it finds there.
        QString at = clone;
        const QString moved = top + QStringLiteral("/moved");
        if (history == u"through a link") {
            at = top + QStringLiteral("/link");
            QVERIFY(QFile::link(clone, at));
        } else if (history == u"moved") {
            // The build folder moves along, but its cache still names the old path.
            QVERIFY(QDir().rename(clone, moved));
            at = moved;
            build = moved + QStringLiteral("/build/default");
        } else if (history == u"copied" || history == u"linked") {
            // The second clone must exist before cp runs: copied into an existing folder, build
            // lands at moved/build.
            QVERIFY(makeClone(moved));
            at = moved;
            if (history == u"copied") {
                QCOMPARE(QProcess::execute(u"cp"_qs, {u"-a"_qs, clone + u"/build"_qs, moved}), 0);
                build = moved + QStringLiteral("/build/default");
            } else {
                // Here build still points into the first clone, so the marker check shows that
                // nothing was deleted through the link.
                QVERIFY(QFile::link(clone + QStringLiteral("/build"), moved + QStringLiteral("/build")));
            }
        }
        const Run second = configure(at);
        QVERIFY2(second.exitCode == exitCode, qPrintable(second.output));
        // With top as /tmp/t, the moved row expects "scripts/configure: build/default was
        // configured for /tmp/t/clone; configuring it afresh for /tmp/t/moved." and a newline.
        const QString expected = line.isEmpty() ? QString() : u"scripts/configure: "_qs + line.arg(top) + u'\n';
        QCOMPARE(second.output, expected);
        QCOMPARE(QFile::exists(build + QStringLiteral("/marker")), kept);
        // A refused run configures nothing, so there is no new cache to check. For the link row
        // the canonical path of top/link is top/clone.
        if (exitCode == 0)
            QCOMPARE(cachedSourceDir(at + QStringLiteral("/build/default")), QDir(at).canonicalPath());
        // The other clone's build folder is its own still.
        if (history == u"copied" || history == u"linked")
            QCOMPARE(cachedSourceDir(clone + QStringLiteral("/build/default")), clone);
    }
};

WENDLOW_TEST_MAIN(TestBuildFolder)
#include "tst_BuildFolder.moc"
