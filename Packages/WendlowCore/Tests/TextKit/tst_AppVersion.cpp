/*
 * Tests the version text from three sides: values made from hand-written maps, the header the
 * build script writes for throwaway repositories, and the values carried by the running build.
 * git() and writeBuildInfo() start real programs through run(), which turns a failure into an
 * empty optional; the tests then check or compare the result. The main at the end makes the
 * TestEnvironment first, so git finds a fresh home without the user's own settings, and the
 * commits have to bring their own identity.
 */
#include "TestEnvironment.h"
#include "TextKit/AppVersion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The build must define this macro as a string literal; it locates both the script under test and
// the checkout it belongs to.
const QString sourceDir = QStringLiteral(WENDLOW_SOURCE_DIR);

// Runs a program to its end; none when it cannot start or fails.
std::optional<QString> run(const QString &program, const QStringList &arguments, const QString &folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // A crashed program may still report exit code 0, so the exit status is checked as well.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// -C makes git work in the given folder, whatever the current folder of the test is.
std::optional<QString> git(const QString &folder, const QStringList &arguments)
{
    return run(QStringLiteral("git"), QStringList{QStringLiteral("-C"), folder} + arguments);
}

// The values the build writes, read back from a header made by the build's own script.
struct BuildInfo
{
    // The defaults stand for "nothing read": empty texts and a dirty value of -1, which matches
    // neither the 0 nor the 1 that the rows expect.
    QString version, number, commit;
    int dirty = -1;
};

BuildInfo writeBuildInfo(const QString &source, const QString &output)
{
    // cmake runs the script at -P with the variables defined before it, so the -D arguments must
    // come first. The version is fixed here, and buildScript() expects the same text back.
    const auto done = run(QStringLiteral("cmake"), {QStringLiteral("-DSOURCE_DIR=") + source,
                                                    QStringLiteral("-DOUTPUT=") + output,
                                                    QStringLiteral("-DVERSION=1.4.0"),
                                                    QStringLiteral("-P"), sourceDir + QStringLiteral("/cmake/BuildInfo.cmake")});
    BuildInfo info;
    QFile header(output);
    if (!done || !header.open(QIODevice::ReadOnly))
        return info;
    const QString text = QString::fromUtf8(header.readAll());
    const auto value = [&](const QString &name) {
        // The quotes are optional, so a value of 2 is captured as 2 whether the header writes it
        // bare or quoted. A name that is not found gives an empty text.
        const QRegularExpression line(QStringLiteral("#define WENDLOW_BUILD_%1 \"?([^\"\\n]*)\"?\\n").arg(name));
        return line.match(text).captured(1);
    };
    info.version = value(QStringLiteral("VERSION"));
    info.number = value(QStringLiteral("NUMBER"));
    info.commit = value(QStringLiteral("COMMIT"));
    // toInt() returns 0 for text that is no number, which would pass for a clean tree; the flag
    // keeps the two apart.
    bool ok = false;
    info.dirty = value(QStringLiteral("DIRTY")).toInt(&ok);
    if (!ok)
        info.dirty = -1;
    return info;
}

} // namespace

class AppVersionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void display_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("display");
        // An optional lets a row tell "no commit" from a commit with some text.
        QTest::addColumn<std::optional<QString>>("shortCommit");
        const QString v = AppVersion::versionKey, b = AppVersion::buildKey, c = AppVersion::commitKey,
                      d = AppVersion::dirtyKey;
        using Short = std::optional<QString>;
        QTest::newRow("no keys at all") << QVariantMap{} << QString() << Short();
        // The commit is cut to its first seven characters, 9c1e07a5f0d2 to 9c1e07a, and the dirty
        // mark follows it inside the brackets.
        QTest::newRow("everything") << QVariantMap{{v, "2.3"}, {b, "41"}, {c, "9c1e07a5f0d2"}, {d, true}}
                                    << "2.3 (build 41, 9c1e07a, uncommitted changes)" << Short("9c1e07a");
        QTest::newRow("version and build") << QVariantMap{{v, "2.3"}, {b, "41"}} << "2.3 (build 41)" << Short();
        // The space belongs to the build part and is not trimmed when there is no version before
        // it.
        QTest::newRow("build without version starts with the space")
            << QVariantMap{{b, "41"}} << " (build 41)" << Short();
        // The script writes this word when there is no checkout, so it has to read as no commit at
        // all.
        QTest::newRow("commit unknown") << QVariantMap{{v, "2.3"}, {b, "41"}, {c, "unknown"}} << "2.3 (build 41)"
                                        << Short();
        // Only the lower-case spelling is special. With a capital it is an ordinary commit text,
        // and its seven letters fit uncut.
        QTest::newRow("unknown is compared exactly") << QVariantMap{{v, "2.3"}, {b, "41"}, {c, "Unknown"}}
                                                     << "2.3 (build 41, Unknown)" << Short("Unknown");
        QTest::newRow("empty commit") << QVariantMap{{v, "2.3"}, {b, "41"}, {c, ""}} << "2.3 (build 41)" << Short();
        QTest::newRow("short commit shown whole") << QVariantMap{{v, "2.3"}, {b, "41"}, {c, "ab12c"}}
                                                  << "2.3 (build 41, ab12c)" << Short("ab12c");
        // The commit and the dirty mark are shown inside the brackets that the build number opens.
        // Without a build, display() ends after the version, while shortCommit() still answers.
        QTest::newRow("dirty without build not shown") << QVariantMap{{v, "2.3"}, {c, "9c1e07a5"}, {d, true}} << "2.3"
                                                       << Short("9c1e07a");
        // The mark needs a real boolean; a text is not converted to one.
        QTest::newRow("dirty as the word YES does not count")
            << QVariantMap{{v, "2.3"}, {b, "41"}, {d, "YES"}} << "2.3 (build 41)" << Short();
        // QVariant could turn these numbers into text, so this row holds the rule that the three
        // values must be strings already.
        QTest::newRow("values of another type count as missing")
            << QVariantMap{{v, 2.3}, {b, 41}, {c, 12345678}} << QString() << Short();
    }

    void display()
    {
        QFETCH(QVariantMap, info);
        QFETCH(QString, display);
        QFETCH(std::optional<QString>, shortCommit);
        const AppVersion version = AppVersion::fromInfo(info);
        QCOMPARE(version.display(), display);
        QCOMPARE(version.shortCommit(), shortCommit);
        // Reading the same map twice must give equal values, which covers the comparison operator.
        QCOMPARE(AppVersion::fromInfo(info), version);
    }

    // The script the build runs at every build, on checkouts of every kind.
    void buildScript_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("dirty");
        // The number is the count of commits. Each checkout below gets two, and a plain folder
        // gives 0 and counts as clean.
        QTest::newRow("not a checkout") << "none" << "0" << 0;
        QTest::newRow("clean checkout") << "clean" << "2" << 0;
        QTest::newRow("changed file") << "changed" << "2" << 1;
        // A file git does not track yet makes the tree dirty just as an edit does, unless an
        // ignore rule covers it as in the next row.
        QTest::newRow("new file") << "untracked" << "2" << 1;
        QTest::newRow("ignored file only") << "ignored" << "2" << 0;
    }

    void buildScript()
    {
        QFETCH(QString, tree);
        QFETCH(QString, number);
        QFETCH(int, dirty);
        if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
            QSKIP("git is not installed");
        QTemporaryDir dir;
        // The repository is a subfolder so that the header, written beside it, does not become a
        // new file in the tree and make it dirty.
        const QString repo = dir.filePath(QStringLiteral("repo"));
        QVERIFY(QDir().mkpath(repo));
        // The file closes when the lambda returns, so its bytes are on disk before git or the
        // script runs. Writing a name again replaces its whole content.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(repo + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // The rule is part of the first commit, so it covers build/out.o in the last row without
        // being a change itself.
        write(QStringLiteral(".gitignore"), "/build/\n");
        write(QStringLiteral("main.cpp"), "int main() {}\n");
        // Stays empty for the plain folder, and the comparison below then expects "unknown".
        std::optional<QString> head;
        if (tree != QLatin1String("none")) {
            // git takes -c options only before the subcommand, so these go in front of "commit".
            // Without a name and an address git may refuse to commit.
            const QStringList identity{QStringLiteral("-c"), QStringLiteral("user.name=Test"), QStringLiteral("-c"),
                                       QStringLiteral("user.email=test@example.com")};
            QVERIFY(git(repo, {QStringLiteral("init"), QStringLiteral("-q")}));
            QVERIFY(git(repo, {QStringLiteral("add"), QStringLiteral(".")}));
            QVERIFY(git(repo, identity + QStringList{QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("one")}));
            write(QStringLiteral("main.cpp"), "int main() { return 0; }\n");
            // The main.cpp edit above gives this commit something to record, as git refuses an
            // empty one; -a stages the tracked file without another add.
            QVERIFY(git(repo, identity + QStringList{QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("two")}));
            head = git(repo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
            QVERIFY(head);
        }
        // From here on the changes stay uncommitted, so HEAD and the count of 2 hold for every
        // checkout row and only the dirty value can differ.
        if (tree == QLatin1String("changed"))
            write(QStringLiteral("main.cpp"), "int main() { return 1; }\n");
        if (tree == QLatin1String("untracked"))
            write(QStringLiteral("extra.cpp"), "\n");
        if (tree == QLatin1String("ignored")) {
            QVERIFY(QDir().mkpath(repo + QStringLiteral("/build")));
            write(QStringLiteral("build/out.o"), "object");
        }

        const BuildInfo info = writeBuildInfo(repo, dir.filePath(QStringLiteral("WendlowBuildInfo.h")));
        // Compared first, so a script that failed shows up here as an empty version.
        QCOMPARE(info.version, QStringLiteral("1.4.0"));
        QCOMPARE(info.commit, head.value_or(QStringLiteral("unknown")));
        QCOMPARE(info.number, number);
        QCOMPARE(info.dirty, dirty);
    }

    // A build of this checkout carries its HEAD: scripts/test builds before it tests.
    void currentIsThisCheckout()
    {
        const auto head = git(sourceDir, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        if (!head)
            QSKIP("the sources are not a git checkout");
        const AppVersion current = AppVersion::current();
        QCOMPARE(current.commit, head);
        // The same count the script rows check: the commits reachable from HEAD. A commit made
        // after the build changes both HEAD and this count, so the test needs a fresh build.
        QCOMPARE(current.build, git(sourceDir, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}));
        QVERIFY(!current.version.isEmpty());
        QCOMPARE(current.shortCommit(), head->left(7));
    }
};

// A plain QCoreApplication is enough, as no test opens a window. The include below brings in the
// moc code that a Q_OBJECT class declared in a source file needs.
WENDLOW_TEST_MAIN(AppVersionTest)
#include "tst_AppVersion.moc"
