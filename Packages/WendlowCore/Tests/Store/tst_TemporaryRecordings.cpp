// The folder of a run whose history lives in memory only is held by the run while it lives and
// goes when it quits. What runs that were killed left behind goes at a later launch, and nothing
// else: not a running copy's folder, not another user's, not a link of that name or what it
// leads to, not a name of another form; in $XDG_RUNTIME_DIR and in the temporary folder alike.
#include "Store/AudioFiles.h"
#include "Store/TemporaryRecordings.h"
#include "TestEnvironment.h"
#include "Utils/UuidName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// In milliseconds.
constexpr int longWait = 30000;
// An account that owns nothing here.
constexpr uid_t otherUser = 65534;
// Hidden and System are needed to list unfinished recordings, whose names start with a dot, and
// also FIFOs and links that lead nowhere.
const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// True only if the file could be opened and all four bytes were accepted.
bool write(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
}

// exists() follows a link and is false when its target is gone, so the link itself is asked about
// too. Otherwise a link that is still there could pass for a removed one.
bool isThere(const QString &path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// The form of a run folder's name: the prefix and six letters or digits.
const QString runFolderName = QStringLiteral("wendlow-recordings-Ab3dEf");

// Where a run puts its folder: "runtime" ($XDG_RUNTIME_DIR) or "temporary" (without it).
struct Places
{
    QString runtime;
    QString temporary;
};

// What the sweep finds in the place: entries made, with what must stay and what must go.
using Layout = std::function<void(const QString &place, QStringList &kept, QStringList &gone)>;

} // namespace

Q_DECLARE_METATYPE(Layout)

class TestTemporaryRecordings : public QObject
{
    Q_OBJECT

    Places m_places;
    // The value at the start, which cleanup() puts back after rows that unset the variable.
    QByteArray m_runtime;
    std::unique_ptr<QTemporaryDir> m_temporary;
    // Started runs stay alive here until cleanup(), because a run holds its folder only while it
    // lives.
    std::vector<std::unique_ptr<QProcess>> m_runs;

    // A run of the helper program that holds its folder in the place; its folder, or empty.
    QString startRun(const QString &place)
    {
        auto run = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Only the child's environment loses the variable. It then falls back to the temporary
        // folder, which it finds through the TMPDIR set in initTestCase().
        if (place == m_places.temporary)
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        run->setProcessEnvironment(environment);
        run->start(QStringLiteral(STORE_RUN_FOLDER_HELPER));
        if (!run->waitForStarted(longWait))
            return {};
        // Waits for a whole line, as the path may arrive in pieces. A helper that ends without
        // printing leaves the loop through its state, and the folder is then empty.
        while (!run->canReadLine() && run->state() == QProcess::Running)
            run->waitForReadyRead(longWait);
        const QString folder = QFile::decodeName(run->readLine().trimmed());
        m_runs.push_back(std::move(run));
        return folder;
    }

    // A run killed while it held its folder: the folder and its recording stay behind.
    QString killedRun(const QString &place)
    {
        const QString folder = startRun(place);
        QProcess &run = *m_runs.back();
        ::kill(pid_t(run.processId()), SIGKILL);
        // The sweep must not start before the process is gone, or it would meet a run that still
        // holds its folder. SIGKILL cannot be caught, so the run has no chance to remove the
        // folder itself.
        run.waitForFinished(longWait);
        return folder;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        // The temporary folder of this test alone, not the machine's /tmp.
        m_temporary = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wendlow-temporary-XXXXXX"));
        QVERIFY(m_temporary->isValid());
        // QDir::tempPath() reads TMPDIR, so this moves the temporary folder for this process and
        // for the helpers it starts.
        qputenv("TMPDIR", QFile::encodeName(m_temporary->path()));
        // Cleaned paths, since the tests compare them as text with the parent paths of the folders
        // found.
        m_places = {QDir::cleanPath(QFile::decodeName(m_runtime)), QDir::cleanPath(m_temporary->path())};
        QCOMPARE(QDir::cleanPath(QDir::tempPath()), m_places.temporary);
    }

    void cleanup()
    {
        // The runs end before the places are emptied, so none still holds or writes a folder
        // there. A closed standard input asks a helper to end. For a run that was already killed,
        // waitForFinished returns false at once and kill() has nothing left to do.
        for (const auto &run : m_runs) {
            run->closeWriteChannel();
            if (!run->waitForFinished(longWait))
                run->kill();
        }
        m_runs.clear();
        qputenv("XDG_RUNTIME_DIR", m_runtime);
        // Everything in both places is deleted after each row, which is why both have to be
        // folders of this test alone.
        for (const QString &place : {m_places.runtime, m_places.temporary}) {
            for (const QFileInfo &entry : QDir(place).entryInfoList(everything)) {
                // A link is removed as a link. Treated as a folder, it would have the contents of
                // its target deleted.
                if (entry.isDir() && !entry.isSymLink())
                    QDir(entry.filePath()).removeRecursively();
                else
                    QFile::remove(entry.filePath());
            }
        }
    }

    void theRunHoldsItsFolderUntilItEnds_data()
    {
        QTest::addColumn<bool>("runtime"); // XDG_RUNTIME_DIR is set
        QTest::newRow("in XDG_RUNTIME_DIR") << true;
        QTest::newRow("in the temporary folder, without XDG_RUNTIME_DIR") << false;
    }

    void theRunHoldsItsFolderUntilItEnds()
    {
        QFETCH(bool, runtime);
        // Has to come before the object is made, since that is when the place is chosen.
        if (!runtime)
            qunsetenv("XDG_RUNTIME_DIR");
        const QString place = runtime ? m_places.runtime : m_places.temporary;
        // Declared outside the block, so that the path can still be checked when the object is
        // gone.
        QString folder;
        {
            const TemporaryRecordings recordings;
            QVERIFY(recordings.isValid());
            folder = recordings.path();
            QCOMPARE(QFileInfo(folder).path(), place);
            QVERIFY2(TemporaryRecordings::isRunFolderName(QFileInfo(folder).fileName()), qPrintable(folder));
            // While the object lives, recordings are saved to its folder. The last line of the
            // test checks that this ends with it.
            QCOMPARE(AudioFiles::folder(), folder);
            const auto name = AudioFiles::save({0.1f}, 16000);
            QVERIFY(name);

            // A sweep by the very process that holds the folder must spare it, together with the
            // recording inside.
            TemporaryRecordings::removeAbandoned();
            QVERIFY(AudioFiles::exists(name));
        }
        QVERIFY(!isThere(folder));
        QVERIFY(AudioFiles::folder() != folder);
    }

    void onlyWhatEarlierRunsLeftGoes_data()
    {
        QTest::addColumn<bool>("runtime"); // the place is XDG_RUNTIME_DIR; else it is unset
        QTest::addColumn<Layout>("layout");
        // The layouts are only stored here. Each one runs inside its own test, after the cleanup
        // of the row before, so the folders and processes it makes belong to that row.
        for (const bool runtime : {true, false}) {
            const char *where = runtime ? "in XDG_RUNTIME_DIR" : "in the temporary folder";
            QTest::addRow("the folder of a killed run, %s", where)
                << runtime << Layout([this](const QString &place, QStringList &, QStringList &gone) {
                       const QString folder = killedRun(place);
                       QVERIFY(!folder.isEmpty());
                       // The helper saved one recording before it was killed, so the folder is
                       // known not to be empty.
                       QCOMPARE(QDir(folder).entryList(everything).size(), 1);
                       // A save the kill cut short.
                       QVERIFY(write(folder + QStringLiteral("/.") + UuidName::make({}, QStringLiteral(".wav.partial"))));
                       gone << folder;
                   });
            QTest::addRow("the folder of a run still running, %s", where)
                << runtime << Layout([this](const QString &place, QStringList &kept, QStringList &) {
                       const QString folder = startRun(place);
                       QVERIFY(!folder.isEmpty());
                       // The recording is listed beside its folder, since a sweep that only
                       // emptied the folder would be wrong as well.
                       kept << folder << folder + u'/' + QDir(folder).entryList(everything).value(0);
                   });
            QTest::addRow("another user's folder of a run folder's name, %s", where)
                << runtime << Layout([](const QString &place, QStringList &kept, QStringList &) {
                       const QString folder = place + u'/' + runFolderName;
                       QVERIFY(QDir().mkpath(folder) && write(folder + QStringLiteral("/theirs.wav")));
                       // Giving a folder away needs root, so elsewhere the row is skipped. The
                       // list of kept paths is filled only after this step and is still empty
                       // then.
                       if (::chown(QFile::encodeName(folder).constData(), otherUser, otherUser) != 0)
                           QSKIP("giving a folder to another user needs root");
                       kept << folder << folder + QStringLiteral("/theirs.wav");
                   });
            QTest::addRow("a link of a run folder's name to another folder, %s", where)
                << runtime << Layout([](const QString &place, QStringList &kept, QStringList &) {
                       const QString other = place + QStringLiteral("/Other recorder");
                       const QString link = place + u'/' + runFolderName;
                       QVERIFY(QDir().mkpath(other) && write(other + QStringLiteral("/take.wav")));
                       QVERIFY(QFile::link(other, link));
                       // Both ends are checked: the link must stay, and so must the file in the
                       // folder it leads to.
                       kept << link << other + QStringLiteral("/take.wav");
                   });
            QTest::addRow("a file and a FIFO of run folders' names, %s", where)
                << runtime << Layout([](const QString &place, QStringList &kept, QStringList &) {
                       const QString file = place + QStringLiteral("/wendlow-recordings-File01");
                       const QString fifo = place + QStringLiteral("/wendlow-recordings-Fifo01");
                       QVERIFY(write(file));
                       // Opening a FIFO that has no writer can block, so the row would also show a
                       // sweep that hangs on one.
                       QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
                       kept << file << fifo;
                   });
            QTest::addRow("folders of other names, %s", where)
                << runtime << Layout([](const QString &place, QStringList &kept, QStringList &) {
                       // Each name misses the form in one way: too few or too many characters at
                       // the end, a dash among them, capitals in the prefix, an added suffix,
                       // another prefix.
                       for (const char *name : {"wendlow-recordings-Ab3", "wendlow-recordings-Ab3dEf7", "wendlow-recordings-Ab-dEf",
                                                "Wendlow-Recordings-Ab3dEf", "wendlow-recordings-Ab3dEf.old", "wendlow-test-Ab3dEf"}) {
                           const QString folder = place + u'/' + QLatin1String(name);
                           QVERIFY(QDir().mkpath(folder) && write(folder + QStringLiteral("/take.wav")));
                           kept << folder + QStringLiteral("/take.wav");
                       }
                   });
            QTest::addRow("a killed run's folder holding a link out and a folder, %s", where)
                << runtime << Layout([this](const QString &place, QStringList &kept, QStringList &gone) {
                       const QString folder = killedRun(place);
                       QVERIFY(!folder.isEmpty());
                       // Read before the link and the inner folder are added, while the recording
                       // is the only entry and value(0) must be it.
                       const QString recording = folder + u'/' + QDir(folder).entryList(everything).value(0);
                       const QString other = place + QStringLiteral("/Other recorder");
                       QVERIFY(QDir().mkpath(other) && write(other + QStringLiteral("/take.wav")));
                       QVERIFY(QFile::link(other + QStringLiteral("/take.wav"), folder + QStringLiteral("/take.wav")));
                       QVERIFY(QDir().mkpath(folder + QStringLiteral("/inside")) && write(folder + QStringLiteral("/inside/keep.wav")));
                       // Only the recording goes. The link, its target and the inner folder stay,
                       // so the run folder around them stays too: the sweep does not delete
                       // recursively.
                       kept << other + QStringLiteral("/take.wav") << folder + QStringLiteral("/take.wav")
                            << folder + QStringLiteral("/inside/keep.wav");
                       gone << recording;
                   });
        }
        // A run without XDG_RUNTIME_DIR left its folder in the temporary folder; a later launch
        // with it set looks there too.
        QTest::addRow("a killed run's folder in the temporary folder, XDG_RUNTIME_DIR set now")
            << true << Layout([this](const QString &, QStringList &, QStringList &gone) {
                   const QString folder = killedRun(m_places.temporary);
                   QVERIFY(!folder.isEmpty());
                   // Confirms that the helper did use the other place. Otherwise the row would
                   // only repeat the first one.
                   QCOMPARE(QFileInfo(folder).path(), m_places.temporary);
                   gone << folder;
               });
    }

    void onlyWhatEarlierRunsLeftGoes()
    {
        QFETCH(bool, runtime);
        QFETCH(Layout, layout);
        const QString place = runtime ? m_places.runtime : m_places.temporary;
        QStringList kept, gone;
        layout(place, kept, gone);
        // A failed check inside the layout returns from the lambda only, so the test has to stop
        // here itself.
        if (QTest::currentTestFailed())
            return;
        // A path that was never made would count as removed later on.
        for (const QString &path : std::as_const(gone))
            QVERIFY2(isThere(path), qPrintable(path));
        // Comes after the layout, because this setting is for the sweep in this process;
        // startRun() arranges the helper's environment by itself.
        if (!runtime)
            qunsetenv("XDG_RUNTIME_DIR");

        TemporaryRecordings::removeAbandoned();

        for (const QString &path : std::as_const(kept))
            QVERIFY2(isThere(path), qPrintable(QDir(place).relativeFilePath(path) + QStringLiteral(" was removed")));
        for (const QString &path : std::as_const(gone))
            QVERIFY2(!isThere(path), qPrintable(QDir(place).relativeFilePath(path) + QStringLiteral(" is still there")));
    }
};

WENDLOW_TEST_MAIN(TestTemporaryRecordings)
#include "tst_TemporaryRecordings.moc"
