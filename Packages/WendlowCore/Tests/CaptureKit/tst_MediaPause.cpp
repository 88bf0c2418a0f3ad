// Pausing other programs' media: fake MPRIS players with streams of their own, on a session bus
// and a sound server of this test's own, so that no dictation of a test running beside it pauses
// or resumes them, and this test's pauses reach no player of another test.
#include "CaptureKit/MediaPause.h"
#include "FakePlayer.h"
#include "PrivateBus.h"
#include "PrivateSoundServer.h"
#include "SoundServer.h"
#include "TestEnvironment.h"

#include <QTest>

#include <memory>
#include <optional>

namespace {

// Starts a player and, if it is to have sound, waits until its stream plays. The lambda takes the
// plain return of a failed check, so a player that is not ready is returned all the same: callers
// must ask currentTestFailed() before they go on.
std::unique_ptr<FakePlayer> soundingPlayer(const FakePlayer::Options &options)
{
    auto player = std::make_unique<FakePlayer>(options);
    [&] {
        QVERIFY2(player->isReady(), "the fake player did not start");
        if (options.sound)
            QTRY_VERIFY_WITH_TIMEOUT(player->isSounding(), 20000);
    }();
    return player;
}

// Desktop entry and stream binary agree, so the player and its sound can be recognised as one
// program. The bus name is left to the caller, since two players on one bus need different ones.
FakePlayer::Options vlc(const QString &name)
{
    FakePlayer::Options options;
    options.name = name;
    options.desktopEntry = QStringLiteral("vlc");
    options.binary = QStringLiteral("vlc");
    return options;
}

const QString playing = QStringLiteral("Playing");
const QString paused = QStringLiteral("Paused");

} // namespace

// MediaPause is called without an object, so its state carries over from one test function to the
// next, and cleanup() has to put it back. Its calls return before the players have answered; the
// tests therefore wait for a status or for waitUntilSettled() before they check what a player
// received.
class TestMediaPause : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips all the test functions, so they need no check of their
        // own.
        SKIP_WITHOUT_SOUND_SERVER();
    }

    void cleanup()
    {
        // Runs after failed tests too. Resuming and then settling keeps a late answer from
        // reaching the next test, and browser video goes back to not being paused.
        MediaPause::resumeIfPaused();
        QVERIFY(MediaPause::waitUntilSettled(10000));
        MediaPause::setPauseBrowserVideo(false);
    }

    void aPlayingPlayerIsPausedAndLaterResumed()
    {
        const auto player = soundingPlayer(vlc(QStringLiteral("vlc")));
        if (QTest::currentTestFailed())
            return;
        MediaPause::pauseIfPlaying();
        // Asks the player itself, over the bus, so this holds only once the pause has really
        // arrived there.
        QTRY_COMPARE_WITH_TIMEOUT(player->status(), paused, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(MediaPause::isPaused(), 10000);
        // The player shows the pause before its answer is back; wait for that answer.
        QVERIFY(MediaPause::waitUntilSettled(10000));

        // Something is paused already: a second pause takes no snapshot and sends nothing.
        MediaPause::pauseIfPlaying();
        // Checked right after the call, before anything could have settled: no work was even
        // begun.
        QVERIFY(!MediaPause::isBusy());
        QVERIFY(MediaPause::waitUntilSettled(10000));
        // The player's own list of calls holds a single Pause, so the second request never reached
        // it.
        QCOMPARE(player->calls(), QStringList{QStringLiteral("Pause")});

        MediaPause::resumeIfPaused();
        // The flag falls at once, while the player's return to playing has to be waited for.
        QVERIFY(!MediaPause::isPaused());
        QTRY_COMPARE_WITH_TIMEOUT(player->status(), playing, 20000);
        QCOMPARE(player->calls(), (QStringList{QStringLiteral("Pause"), QStringLiteral("Play")}));
    }

    void nothingIsPausedUnlessAPlayerPlays_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("binary");
        // Each row breaks one condition and leaves the others met: the status, the open sound
        // stream, or being a known player.
        QTest::addRow("a sounding player that is paused") << paused << true << QStringLiteral("vlc");
        QTest::addRow("a playing player with no sound open") << playing << false << QStringLiteral("vlc");
        QTest::addRow("a sounding program that is no player") << playing << true << QStringLiteral("pacat");
    }

    void nothingIsPausedUnlessAPlayerPlays()
    {
        QFETCH(QString, status);
        QFETCH(bool, sound);
        QFETCH(QString, binary);
        FakePlayer::Options options = vlc(QStringLiteral("idle"));
        options.status = status;
        options.sound = sound;
        options.binary = binary;
        // Keeps entry and binary alike, so that the last row is not turned down merely because the
        // two differ.
        options.desktopEntry = binary;
        const auto player = soundingPlayer(options);
        if (QTest::currentTestFailed())
            return;
        MediaPause::pauseIfPlaying();
        QVERIFY(MediaPause::waitUntilSettled(10000));
        QVERIFY(!MediaPause::isPaused());
        // An unreachable player would answer "(no answer)", so an empty list means it was reached
        // and had received nothing.
        QCOMPARE(player->calls(), QStringList());
        QCOMPARE(player->status(), status);
    }

    void mediaTheUserStoppedMeanwhileIsNotRestarted()
    {
        const auto player = soundingPlayer(vlc(QStringLiteral("vlc")));
        if (QTest::currentTestFailed())
            return;
        MediaPause::pauseIfPlaying();
        QTRY_VERIFY_WITH_TIMEOUT(MediaPause::isPaused(), 20000);
        // The pause must be complete before the user's stop, or the two could arrive in the other
        // order.
        QVERIFY(MediaPause::waitUntilSettled(10000));
        // This goes through the player's own Stop method, which is why Stop appears in the list of
        // calls below.
        player->stop();

        MediaPause::resumeIfPaused();
        QVERIFY(MediaPause::waitUntilSettled(10000));
        QCOMPARE(player->status(), QStringLiteral("Stopped"));
        // No Play follows: resuming looks at the player's present state and does not rely on
        // having paused it.
        QCOMPARE(player->calls(), (QStringList{QStringLiteral("Pause"), QStringLiteral("Stop")}));
    }

    void aResumeBeforeThePauseTookEffectPausesNothing()
    {
        const auto player = soundingPlayer(vlc(QStringLiteral("vlc")));
        if (QTest::currentTestFailed())
            return;
        MediaPause::pauseIfPlaying();
        // Called while the pause is still gathering what plays. It has to call that pause off, or
        // the player would be paused with nobody left to resume it.
        MediaPause::resumeIfPaused();
        QVERIFY(MediaPause::waitUntilSettled(10000));
        QVERIFY(!MediaPause::isPaused());
        // Not even a Pause followed by a Play: the player never noticed.
        QCOMPARE(player->calls(), QStringList());
    }

    void aBrowserIsPausedOnlyWhenTheUserAllowsIt()
    {
        FakePlayer::Options options;
        // The bus name carries an instance suffix and differs from the desktop entry, unlike the
        // plain players above.
        options.name = QStringLiteral("firefox.instance_1_2");
        options.desktopEntry = QStringLiteral("firefox-esr");
        options.binary = QStringLiteral("firefox-esr");
        const auto browser = soundingPlayer(options);
        if (QTest::currentTestFailed())
            return;

        // First without permission: the browser plays and sounds, so the setting alone holds the
        // pause back.
        MediaPause::pauseIfPlaying();
        QVERIFY(MediaPause::waitUntilSettled(10000));
        QVERIFY(!MediaPause::isPaused());
        QCOMPARE(browser->calls(), QStringList());

        MediaPause::setPauseBrowserVideo(true);
        MediaPause::pauseIfPlaying();
        QTRY_COMPARE_WITH_TIMEOUT(browser->status(), paused, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(MediaPause::isPaused(), 10000);
        MediaPause::resumeIfPaused();
        QTRY_COMPARE_WITH_TIMEOUT(browser->status(), playing, 20000);
    }

    void aHungPlayerDelaysNothing()
    {
        const auto hung = soundingPlayer(vlc(QStringLiteral("vlc.instance_hung")));
        // Both report the same binary and differ by bus name and process, so each is matched with
        // its own stream.
        const auto good = soundingPlayer(vlc(QStringLiteral("vlc.instance_good")));
        if (QTest::currentTestFailed())
            return;
        // Stopped only now, because a player has to answer and sound before soundingPlayer()
        // returns it.
        hung->hang();

        MediaPause::pauseIfPlaying();
        // The call came back at once: the snapshot is still under way.
        QVERIFY(MediaPause::isBusy());
        QVERIFY(!MediaPause::isPaused());
        // The good player is paused although the other one, asked in the same round, gives no
        // answer.
        QTRY_COMPARE_WITH_TIMEOUT(good->status(), paused, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(MediaPause::isPaused(), 10000);

        MediaPause::resumeIfPaused();
        QTRY_COMPARE_WITH_TIMEOUT(good->status(), playing, 20000);
        QVERIFY(MediaPause::waitUntilSettled(10000));
        // The hung player is not asked for its calls: that would block for 5 seconds and bring no
        // list.
        QCOMPARE(good->calls(), (QStringList{QStringLiteral("Pause"), QStringLiteral("Play")}));
    }
};

// The environment, the bus and the sound server are set up before the application object and,
// being declared first, are taken down after it. Without a bus the program aborts rather than
// reach players outside the test.
int main(int argc, char **argv)
{
    TestEnvironment environment;
    PrivateBus bus;
    if (!bus.isReady())
        qFatal("no private session bus");
    std::optional<PrivateSoundServer> sound;
    // The private server is started only where a sound server is to be had; elsewhere the optional
    // stays empty and initTestCase() skips the tests.
    if (SoundServer::available() && !sound.emplace().isReady())
        qFatal("no private sound server");
    QCoreApplication app(argc, argv);
    TestMediaPause test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_MediaPause.moc"
