/*
 * Feeds made-up lists of sounding processes, known applications and playing assertions to the
 * pause decision and compares the one Outcome that comes back. Each row of decide_data fills five
 * columns, which decide fetches under the same names and types and hands over in a single call.
 * The metatype declarations let these types travel through QTest's columns, and the toString
 * specialisation makes a mismatch readable. A second, smaller table checks which identifiers count
 * as browsers. Rows share only constants, so they can run alone or in any order.
 */
#include "CaptureKit/MediaPauseDecision.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace MediaPauseDecision;

using Sounding = std::vector<SoundingProcess>;
using Apps = QHash<qint32, QString>;
using Assertions = std::vector<Assertion>;

// The aliases are needed here: the macro takes one argument, and the comma in QHash<qint32,
// QString> would split it in two.
Q_DECLARE_METATYPE(Sounding)
Q_DECLARE_METATYPE(Apps)
Q_DECLARE_METATYPE(Assertions)
Q_DECLARE_METATYPE(Outcome)

namespace {

// An empty bundleID stands for a process without an identifier. The owners are pids that decide
// can look up in Apps to find the application behind a helper.
SoundingProcess process(qint32 pid, std::optional<QString> bundleID, std::vector<qint32> owners = {})
{
    return SoundingProcess{pid, std::move(bundleID), std::move(owners)};
}

// Held by pid 1 on behalf of pid 300. The rows' browser is 300, so it is the second number that
// has to match.
const Assertion webKitPlayback{1, 300, QStringLiteral("WebKit Media Playback"), QStringLiteral("PreventUserIdleSystemSleep")};
// Unlike the WebKit assertion, this one names no second pid, so it can only be matched by the pid
// that holds it.
const Assertion mprisPlaying(qint32 pid)
{
    return Assertion{pid, std::nullopt, mprisPlayingName, mprisPlayingType};
}

} // namespace

namespace QTest {
template <> char *toString(const Outcome &outcome)
{
    // Indexed by the enum's value, so the order must follow Outcome::Kind, and a new kind needs an
    // entry here or the lookup runs past the end.
    const char *kinds[] = {"pauseApp", "pauseBrowser", "leaveAlone"};
    // QTest frees the text with delete[], hence qstrdup. Two ignored labels print as
    // "leaveAlone(a, b)", a pause as "pauseApp(com.spotify.client)".
    return qstrdup(qPrintable(QStringLiteral("%1(%2)").arg(QLatin1String(kinds[int(outcome.kind)]),
        outcome.kind == Outcome::Kind::leaveAlone ? outcome.ignored.join(QStringLiteral(", ")) : outcome.bundleID)));
}
} // namespace QTest

class TestMediaPauseDecision : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decide_data()
    {
        QTest::addColumn<Sounding>("sounding");
        QTest::addColumn<Apps>("apps");
        QTest::addColumn<Assertions>("assertions");
        QTest::addColumn<bool>("pauseBrowsers");
        QTest::addColumn<Outcome>("expected");

        const QString spotify = QStringLiteral("com.spotify.client");
        const QString safari = QStringLiteral("com.apple.Safari");
        QTest::addRow("a player is paused, browsers allowed or not")
            << Sounding{process(10, spotify)} << Apps{} << Assertions{} << false << Outcome::pauseApp(spotify);
        QTest::addRow("a player is paused with browsers allowed and nothing else known")
            << Sounding{process(10, spotify)} << Apps{} << Assertions{} << true << Outcome::pauseApp(spotify);
        // Differs from the Music application's com.apple.Music only in case, which is enough to
        // miss. Browser identifiers are compared without regard to case.
        QTest::addRow("player membership is exact")
            << Sounding{process(10, QStringLiteral("com.apple.music"))} << Apps{} << Assertions{} << true
            << Outcome::leaveAlone({QStringLiteral("com.apple.music")});
        // Process 200 is a helper; its owner 300 is Safari, and the assertion is for 300. The
        // outcome names Safari, not the helper that makes the sound.
        QTest::addRow("a playing browser behind its parent")
            << Sounding{process(200, QStringLiteral("com.apple.WebKit.GPU"), {300})} << Apps{{300, safari}}
            << Assertions{webKitPlayback} << true << Outcome::pauseBrowser(safari);
        QTest::addRow("a playing browser is left alone when not allowed")
            << Sounding{process(200, QStringLiteral("com.apple.WebKit.GPU"), {300})} << Apps{{300, safari}}
            << Assertions{webKitPlayback} << false << Outcome::leaveAlone({safari});
        QTest::addRow("without a playing assertion a browser is left alone")
            << Sounding{process(200, QStringLiteral("com.apple.WebKit.GPU"), {300})} << Apps{{300, safari}}
            << Assertions{} << true << Outcome::leaveAlone({safari});
        // The process and the name would fit, but the type concerns display sleep; the next row
        // turns this round, with a fitting type and an unfitting name.
        QTest::addRow("an assertion of another type does not count")
            << Sounding{process(200, std::nullopt, {300})} << Apps{{300, safari}}
            << Assertions{{300, std::nullopt, QStringLiteral("Playing audio"), QStringLiteral("PreventUserIdleDisplaySleep")}}
            << true << Outcome::leaveAlone({safari});
        QTest::addRow("an assertion without a playing name does not count")
            << Sounding{process(200, std::nullopt, {300})} << Apps{{300, safari}}
            << Assertions{{300, std::nullopt, QStringLiteral("Downloading"), QStringLiteral("PreventUserIdleSystemSleep")}}
            << true << Outcome::leaveAlone({safari});
        // The browser comes first and could be paused by itself, so all processes must be searched
        // for a player before a browser is considered.
        QTest::addRow("a player wins over an earlier browser")
            << Sounding{process(200, std::nullopt, {300}), process(10, spotify)} << Apps{{300, safari}}
            << Assertions{webKitPlayback} << true << Outcome::pauseApp(spotify);
        // Both resolve to owner 300, so Safari is listed once, and the owner's name is used
        // instead of "a" and "b".
        QTest::addRow("two processes of one application give one label")
            << Sounding{process(200, QStringLiteral("a"), {300}), process(201, QStringLiteral("b"), {300})}
            << Apps{{300, safari}} << Assertions{} << true << Outcome::leaveAlone({safari});
        QTest::addRow("a process known to nobody is labelled by its pid")
            << Sounding{process(512, std::nullopt)} << Apps{} << Assertions{} << true
            << Outcome::leaveAlone({QStringLiteral("pid 512")});
        QTest::addRow("nothing sounding") << Sounding{} << Apps{} << Assertions{} << true << Outcome::leaveAlone({});

        // Linux: binaries of sounding streams, desktop entries and MPRIS status of players.
        QTest::addRow("linux: vlc playing")
            << Sounding{process(40, QStringLiteral("paplay")), process(41, QStringLiteral("vlc"), {1000})} << Apps{}
            << Assertions{} << false << Outcome::pauseApp(QStringLiteral("vlc"));
        // The stream belongs to the browser process itself, so Apps and the assertion both use pid
        // 50. Owner 1000 is in neither and changes nothing.
        QTest::addRow("linux: firefox's own stream, its player Playing")
            << Sounding{process(50, QStringLiteral("firefox-esr"), {1000})} << Apps{{50, QStringLiteral("firefox-esr")}}
            << Assertions{mprisPlaying(50)} << true << Outcome::pauseBrowser(QStringLiteral("firefox-esr"));
        QTest::addRow("linux: chromium's audio process, the browser's player Playing")
            << Sounding{process(61, QStringLiteral("chromium"), {60})} << Apps{{60, QStringLiteral("chromium")}}
            << Assertions{mprisPlaying(60)} << true << Outcome::pauseBrowser(QStringLiteral("chromium"));
        QTest::addRow("linux: a browser whose player is not Playing")
            << Sounding{process(61, QStringLiteral("chromium"), {60})} << Apps{{60, QStringLiteral("chromium")}}
            << Assertions{} << true << Outcome::leaveAlone({QStringLiteral("chromium")});
        // Owner 70 is not in Apps, so the label falls back to the process's own identifier.
        QTest::addRow("linux: a browser playing while browsers are off")
            << Sounding{process(71, QStringLiteral("chrome"), {70})} << Apps{}
            << Assertions{} << false << Outcome::leaveAlone({QStringLiteral("chrome")});
        // Owner 80 has a Playing assertion and browsers are allowed, yet its application is
        // neither a known player nor a browser.
        QTest::addRow("linux: a playing player that is not a browser is not a browser pause")
            << Sounding{process(81, QStringLiteral("pacat"), {80})} << Apps{{80, QStringLiteral("org.gnome.Podcasts")}}
            << Assertions{mprisPlaying(80)} << true << Outcome::leaveAlone({QStringLiteral("org.gnome.Podcasts")});
    }

    void decide()
    {
        QFETCH(Sounding, sounding);
        QFETCH(Apps, apps);
        QFETCH(Assertions, assertions);
        QFETCH(bool, pauseBrowsers);
        QFETCH(Outcome, expected);
        // The qualification is required: inside the class, the slot decide() hides the function of
        // the same name.
        QCOMPARE(MediaPauseDecision::decide(sounding, apps, assertions, pauseBrowsers), expected);
    }

    void isBrowser_data()
    {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<bool>("browser");
        // A helper is no browser although its identifier starts with Chrome's, whereas the longer
        // Safari identifier below is accepted.
        QTest::addRow("chrome helper") << QStringLiteral("com.google.Chrome.helper") << false;
        QTest::addRow("chrome helper renderer") << QStringLiteral("com.google.Chrome.helper.Renderer") << false;
        QTest::addRow("upper-case safari") << QStringLiteral("COM.APPLE.SAFARI") << true;
        QTest::addRow("a longer safari identifier") << QStringLiteral("com.apple.SafariTechnologyPreview") << true;
        QTest::addRow("a media player") << QStringLiteral("com.spotify.client") << false;
        QTest::addRow("linux firefox") << QStringLiteral("firefox-esr") << true;
        QTest::addRow("linux chrome") << QStringLiteral("google-chrome-stable") << true;
        QTest::addRow("linux chromium") << QStringLiteral("chromium") << true;
        QTest::addRow("linux brave") << QStringLiteral("brave-browser") << true;
        QTest::addRow("linux vlc") << QStringLiteral("vlc") << false;
    }

    void isBrowser()
    {
        QFETCH(QString, bundleID);
        QFETCH(bool, browser);
        QCOMPARE(MediaPauseDecision::isBrowser(bundleID), browser);
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its full definition visible there.
WENDLOW_TEST_MAIN(TestMediaPauseDecision)
#include "tst_MediaPauseDecision.moc"
