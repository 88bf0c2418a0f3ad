/*
 * Checks when demo-data mode is on, which folder it uses, and that its recordings, store and
 * settings stay out of the real data folder. The first tests pass arguments and an environment in;
 * the later ones set the process-wide override and the WENDLOW_DEMO_FOLDER variable, which
 * cleanup() resets together with the settings file. A named folder that touches the real one is
 * handled in two ways: DemoMode::folder() quietly gives the default folder, while
 * DemoMode::container() throws a Refusal.
 */
#include "Store/AudioFiles.h"
#include "Store/Defaults.h"
#include "Store/DemoMode.h"
#include "Store/Dictation.h"
#include "Store/ExactFix.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Builds an environment that holds at most this one key, so variables of the running process can't
// affect a row. No value leaves the key out, which is a different case from an empty string.
QProcessEnvironment environmentWith(const QString &key, const std::optional<QString> &value)
{
    QProcessEnvironment environment;
    if (value)
        environment.insert(key, *value);
    return environment;
}

int countWithStatus(const QList<Dictation *> &records, DictationStatus status)
{
    return int(std::count_if(records.cbegin(), records.cend(), [&](const Dictation *d) { return d->status() == status; }));
}

} // namespace

class TestDemoMode : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString real() const { return WendlowStore::realFolder(); }

private Q_SLOTS:
    void init()
    {
        // Some tests make links to this folder or its parent, and a link can only be followed to a
        // target that exists.
        QDir().mkpath(real());
    }

    void cleanup()
    {
        // All three settings are process-wide; one left in place would send the next test to the
        // demo folder or its settings file.
        DemoMode::setForTesting(std::nullopt);
        qunsetenv("WENDLOW_DEMO_FOLDER");
        Defaults::useFile(Defaults::defaultFile());
    }

    void isEnabled_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<QString>>("variable");
        QTest::addColumn<bool>("on");
        const std::optional<QString> none;
        // The argument alone is enough: the variable's "0" doesn't switch the mode off again.
        QTest::addRow("argument wins over the variable") << QStringList{"wendlow", "-WendlowDemo"} << std::optional<QString>("0") << true;
        QTest::addRow("argument in other case") << QStringList{"wendlow", "-wendlowdemo"} << none << false;
        QTest::addRow("argument inside another") << QStringList{"wendlow", "-WendlowDemo=1"} << none << false;
        QTest::addRow("argument before --") << QStringList{"wendlow", "-WendlowDemo", "--", "a.wav"} << none << true;
        // After "--" everything is a file name, even if it looks like the option.
        QTest::addRow("a file of that name after --") << QStringList{"wendlow", "--", "-WendlowDemo"} << none << false;
        // The variable's value is compared without regard to case, unlike the argument. It isn't
        // trimmed, though, so " yes" below counts as off.
        QTest::addRow("TRUE") << QStringList{} << std::optional<QString>("TRUE") << true;
        QTest::addRow("Yes") << QStringList{} << std::optional<QString>("Yes") << true;
        QTest::addRow("1") << QStringList{} << std::optional<QString>("1") << true;
        QTest::addRow("leading blank") << QStringList{} << std::optional<QString>(" yes") << false;
        QTest::addRow("on") << QStringList{} << std::optional<QString>("on") << false;
        QTest::addRow("0") << QStringList{} << std::optional<QString>("0") << false;
        QTest::addRow("empty") << QStringList{} << std::optional<QString>("") << false;
        QTest::addRow("absent") << QStringList{} << none << false;
    }

    void isEnabled()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<QString>, variable);
        QFETCH(bool, on);
        QCOMPARE(DemoMode::isEnabled(arguments, environmentWith(DemoMode::environmentKey, variable)), on);
    }

    void thisProcessIsNotInDemoMode()
    {
        // No override is set at this point, so this asks about the test process's own arguments
        // and environment.
        QVERIFY(!DemoMode::isOn());
    }

    void defaultFolderIsPrivateNotShared()
    {
        QCOMPARE(DemoMode::defaultFolder(), QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/Wendlow-Demo"));
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString fallback = DemoMode::defaultFolder();
        // Put back before the comparison, because a failed QCOMPARE returns at once and would
        // leave the variable unset for the tests that follow.
        qputenv("XDG_RUNTIME_DIR", runtime);
        QCOMPARE(fallback, QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")) + QStringLiteral("/Wendlow-Demo"));
    }

    void namedFolder_data()
    {
        QTest::addColumn<std::optional<QString>>("named");
        QTest::addColumn<QString>("expected"); // "default" for the default folder
        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        const QString realFolder = WendlowStore::realFolder();
        QTest::addRow("absent") << std::optional<QString>() << "default";
        QTest::addRow("empty") << std::optional<QString>("") << "default";
        QTest::addRow("the real data folder") << std::optional<QString>(realFolder) << "default";
        QTest::addRow("inside it") << std::optional<QString>(realFolder + "/Demo") << "default";
        QTest::addRow("with dot-dot") << std::optional<QString>(realFolder + "/../com.pardu.wendlow/x") << "default";
        // A folder that contains the real one is turned down just like one inside it; home and the
        // root folder below are the same case, further up.
        QTest::addRow("its parent") << std::optional<QString>(realFolder + "/..") << "default";
        QTest::addRow("the home folder") << std::optional<QString>(home) << "default";
        QTest::addRow("the root folder") << std::optional<QString>("/") << "default";
        // Only whole path parts count: this shares the real folder's leading text but is a
        // sibling, so it is accepted.
        QTest::addRow("a name that starts alike") << std::optional<QString>(realFolder + "-demo") << QString(realFolder + "-demo");
        QTest::addRow("elsewhere") << std::optional<QString>(home + "/Demo") << QString(home + "/Demo");
        // No shell has expanded the tilde here, so it is an ordinary relative name under the
        // current folder.
        QTest::addRow("tilde taken literally") << std::optional<QString>("~/Demo") << QString(QDir::currentPath() + "/~/Demo");
        QTest::addRow("relative") << std::optional<QString>("demo-here") << QString(QDir::currentPath() + "/demo-here");
    }

    void namedFolder()
    {
        QFETCH(std::optional<QString>, named);
        QFETCH(QString, expected);
        const QString folder = DemoMode::folder(environmentWith(DemoMode::folderKey, named));
        // The word stands in for the default folder, which is looked up only here, at the time of
        // the comparison.
        QCOMPARE(folder, expected == "default" ? DemoMode::defaultFolder() : expected);
    }

    void linksIntoTheRealFolderOverlap()
    {
        const QString link = m_dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(real(), link));
        QVERIFY(DemoMode::overlapsRealFolder(link));
        // The end of this path doesn't exist yet, so the overlap has to be found through the link
        // at its start.
        QVERIFY(DemoMode::overlapsRealFolder(link + QStringLiteral("/not/yet/there")));
        const QString parentLink = m_dir.filePath(QStringLiteral("parent-link"));
        QVERIFY(QFile::link(QFileInfo(real()).path(), parentLink));
        // The link goes to the parent, and the rest of the path leads back down into the real
        // folder, so neither part shows the overlap alone.
        QVERIFY(DemoMode::overlapsRealFolder(parentLink + QStringLiteral("/com.pardu.wendlow/x")));
        QCOMPARE(DemoMode::folder(environmentWith(DemoMode::folderKey, link)), DemoMode::defaultFolder());
        QVERIFY(!DemoMode::overlapsRealFolder(m_dir.filePath(QStringLiteral("elsewhere"))));
    }

    void dataFolderFollowsTheMode()
    {
        const QString demo = m_dir.filePath(QStringLiteral("named-demo"));
        qputenv("WENDLOW_DEMO_FOLDER", QFile::encodeName(demo));
        DemoMode::setForTesting(false);
        // The variable is already set, but counts for nothing while the mode is off.
        QCOMPARE(WendlowStore::folder(), real());
        DemoMode::setForTesting(true);
        QCOMPARE(WendlowStore::folder(), demo);
        QCOMPARE(WendlowStore::realFolder(), real());
        // Here mode and folder are arguments, so the answer is the real folder although the
        // override is still on.
        QCOMPARE(WendlowStore::dataFolder(false, demo), real());
        QCOMPARE(WendlowStore::dataFolder(true, demo), demo);
    }

    void refusesFoldersAroundTheRealOne_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addRow("real") << WendlowStore::realFolder();
        QTest::addRow("inside") << WendlowStore::realFolder() + "/Demo";
        QTest::addRow("parent") << QFileInfo(WendlowStore::realFolder()).path();
    }

    void refusesFoldersAroundTheRealOne()
    {
        QFETCH(QString, folder);
        try {
            // folder() would swap these paths for the default one; a path handed straight to
            // container() must be refused instead. QFAIL catches the case where it returns
            // normally.
            DemoMode::container(folder);
            QFAIL("no refusal");
        } catch (const DemoMode::Refusal &refusal) {
            QCOMPARE(refusal.reason(), DemoMode::Refusal::Reason::overlapsRealFolder);
            QCOMPARE(refusal.message(), QStringLiteral("Demo-data mode won't use %1: it is in or around Wendlow's real data folder.").arg(folder));
        }
        // The refusal has to come before a store is opened, so no store file may have appeared in
        // the real folder.
        QVERIFY(!QFile::exists(real() + QStringLiteral("/Wendlow.store")));
    }

    void refusesALinkedFolder()
    {
        // The target is an ordinary folder away from the real one, so the link itself is the only
        // reason left to refuse, and the reason is notPrivate rather than an overlap.
        const QString target = m_dir.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        const QString link = m_dir.filePath(QStringLiteral("demo-link"));
        QVERIFY(QFile::link(target, link));
        try {
            DemoMode::container(link);
            QFAIL("no refusal");
        } catch (const DemoMode::Refusal &refusal) {
            QCOMPARE(refusal.reason(), DemoMode::Refusal::Reason::notPrivate);
            QVERIFY(refusal.message().contains(link));
        }
        // Nothing may have been written through the link before the refusal.
        QVERIFY(QDir(target).isEmpty());
    }

    void newFolderIsSeededOnce()
    {
        DemoMode::setForTesting(true);
        // Neither "fresh" nor "demo" exists yet, so container() has to make both levels.
        const QString folder = m_dir.filePath(QStringLiteral("fresh/demo"));
        // The AudioFiles calls below take no folder, so they find the demo recordings only through
        // the mode and this variable.
        qputenv("WENDLOW_DEMO_FOLDER", QFile::encodeName(folder));
        {
            // The inner scope closes this container before the same store is opened again below.
            auto container = DemoMode::container();
            QCOMPARE(container->storePath(), folder + QStringLiteral("/Wendlow.store"));
            ModelContext &context = container->mainContext();
            const auto records = context.fetch<Dictation>().value();
            QCOMPARE(countWithStatus(records, DictationStatus::typed), 7);
            QCOMPARE(countWithStatus(records, DictationStatus::failed), 1);
            QCOMPARE(countWithStatus(records, DictationStatus::cancelled), 1);
            QCOMPARE(context.count<ExactFix>(), 2);
            QCOMPARE(context.count<NameTerm>(), 2);
            for (const Dictation *record : records) {
                if (record->status() != DictationStatus::typed) {
                    QVERIFY(AudioFiles::exists(record->audioFileName()));
                    // Recordings have 16000 samples per second, so the stored duration must match
                    // the file's length: 3 seconds would be 48000 samples.
                    QCOMPARE(AudioFiles::load(*record->audioFileName())->size(), size_t(record->duration() * 16000));
                }
            }
            // Only the failed and the cancelled dictation have a recording, which makes 1 + 1
            // files for the 9 records.
            QCOMPARE(QDir(folder + QStringLiteral("/Recordings")).entryList(QDir::Files).size(), 2);
        }
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        {
            auto again = DemoMode::container(folder);
            // Still 7 + 1 + 1 = 9 and not 18: a store that has dictations isn't seeded again.
            QCOMPARE(again->mainContext().count<Dictation>(), 9);
            // Everything deleted: the next launch seeds again, vocabulary included.
            const auto records = again->mainContext().fetch<Dictation>().value();
            for (Dictation *record : records)
                again->mainContext().remove(record);
            // Without this save the deletions would stay in this context, and the next container
            // would still find 9 dictations.
            QVERIFY(again->mainContext().save());
        }
        auto third = DemoMode::container(folder);
        QCOMPARE(third->mainContext().count<Dictation>(), 9);
        // Seeding looks at the dictations alone. The two fixes of the first run were not deleted,
        // and the second seeding adds two more, so there are 4.
        QCOMPARE(third->mainContext().count<ExactFix>(), 4);
        QVERIFY(!QFile::exists(real() + QStringLiteral("/Wendlow.store")));
    }

    void userDefaultsMoveIntoTheDemoFolder()
    {
        // Read before the mode changes, to check at the end that the demo setting didn't reach
        // this file.
        const QString realDefaults = Defaults::defaultFile();
        DemoMode::setForTesting(false);
        QCOMPARE(DemoMode::applyToDefaults(), realDefaults);

        const QString folder = m_dir.filePath(QStringLiteral("defaults-demo"));
        qputenv("WENDLOW_DEMO_FOLDER", QFile::encodeName(folder));
        DemoMode::setForTesting(true);
        const QString demoDefaults = DemoMode::applyToDefaults();
        QCOMPARE(demoDefaults, folder + QStringLiteral("/Wendlow.conf"));
        // applyToDefaults() doesn't just return the path: it also switches the shared object over,
        // which is why the next write goes to the demo file.
        QCOMPARE(Defaults::shared().fileName(), demoDefaults);
        Defaults::shared().setString(QStringLiteral("keepHistory"), QStringLiteral("off"));
        QCOMPARE(QSettings(demoDefaults, QSettings::IniFormat).value(QStringLiteral("keepHistory")).toString(), QStringLiteral("off"));
        QVERIFY(!QSettings(realDefaults, QSettings::IniFormat).contains(QStringLiteral("keepHistory")));
    }

    void unusableDemoFolderNeverUsesTheRealDefaults()
    {
        const QString target = m_dir.filePath(QStringLiteral("defaults-target"));
        QVERIFY(QDir().mkpath(target));
        const QString link = m_dir.filePath(QStringLiteral("defaults-link"));
        QVERIFY(QFile::link(target, link));
        qputenv("WENDLOW_DEMO_FOLDER", QFile::encodeName(link));
        DemoMode::setForTesting(true);
        const QString file = DemoMode::applyToDefaults();
        // With the linked folder refused, the settings must go to some third place: neither the
        // real file nor a path through the link, nor the folder the link leads to.
        QVERIFY(file != Defaults::defaultFile());
        QVERIFY(!file.startsWith(link));
        QVERIFY(!file.startsWith(target));
    }

    void sampleAudio()
    {
        QVERIFY(DemoMode::sampleAudio(0, 190).empty());
        const auto samples = DemoMode::sampleAudio(3.0, 190);
        // The length is seconds times 16000: 3.0 gives 48000 and, below, 2.5 gives 40000, whatever
        // the second argument is.
        QCOMPARE(samples.size(), size_t(48000));
        QCOMPARE(samples.front(), 0.0f);
        float peak = 0;
        for (float s : samples)
            peak = std::max(peak, std::abs(s));
        // The tone must be loud enough to be more than silence, yet stay far below 1.0, where
        // saving as 16-bit audio would clip it.
        QVERIFY(peak > 0.1f && peak <= 0.35f);
        QCOMPARE(DemoMode::sampleAudio(2.5, 150).size(), size_t(40000));
    }
};

WENDLOW_TEST_MAIN(TestDemoMode)
#include "tst_DemoMode.moc"
