/*
 * Tries three answers in order for a set of sounding processes: a known player, then a browser if
 * the caller allows it, then leaving everything alone. A player is recognised by its identifier,
 * while a browser must also be tied to a playback claim, because a browser can sound without
 * playing media. The identifier and name tables are built on first use and only read afterwards,
 * so the outcome depends on the arguments alone.
 */
#include "MediaPauseDecision.h"

namespace MediaPauseDecision {

// decide() looks identifiers up whole and case-sensitively, so each entry must have the exact form
// the system reports.
const QSet<QString> &players()
{
    static const QSet<QString> set{
        // macOS bundle identifiers
        QStringLiteral("com.apple.Music"), QStringLiteral("com.apple.TV"), QStringLiteral("com.apple.podcasts"),
        QStringLiteral("com.apple.QuickTimePlayerX"), QStringLiteral("com.spotify.client"),
        QStringLiteral("org.videolan.vlc"), QStringLiteral("com.colliderli.iina"),
        // Linux process binaries
        QStringLiteral("spotify"), QStringLiteral("vlc"), QStringLiteral("mpv"), QStringLiteral("rhythmbox"),
        QStringLiteral("totem"), QStringLiteral("celluloid"), QStringLiteral("audacious"), QStringLiteral("elisa"),
        QStringLiteral("clementine"), QStringLiteral("strawberry"), QStringLiteral("lollypop"),
        QStringLiteral("smplayer"), QStringLiteral("amarok"),
    };
    return set;
}

// isBrowser() compares these as prefixes, so one entry also covers its variants: "google-chrome"
// matches "google-chrome-stable". A new entry must be long enough not to match unrelated
// applications.
const QStringList &browserPrefixes()
{
    static const QStringList list{
        // macOS bundle identifiers
        QStringLiteral("com.apple.Safari"), QStringLiteral("com.google.Chrome"), QStringLiteral("org.chromium.Chromium"),
        QStringLiteral("com.brave.Browser"), QStringLiteral("com.microsoft.edgemac"),
        QStringLiteral("company.thebrowser.Browser"), QStringLiteral("company.thebrowser.dia"),
        QStringLiteral("com.vivaldi.Vivaldi"), QStringLiteral("com.operasoftware.Opera"),
        QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.mozilla.nightly"), QStringLiteral("app.zen-browser.zen"),
        // Linux desktop entries and process binaries
        QStringLiteral("firefox"), QStringLiteral("librewolf"), QStringLiteral("chromium"),
        QStringLiteral("google-chrome"), QStringLiteral("chrome"), QStringLiteral("brave"),
        QStringLiteral("microsoft-edge"), QStringLiteral("msedge"), QStringLiteral("vivaldi"), QStringLiteral("opera"),
        QStringLiteral("epiphany"), QStringLiteral("org.gnome.Epiphany"),
    };
    return list;
}

// Searched for inside the assertion's name, case-sensitively. The last entry has the same text as
// mprisPlayingName, so the two must change together.
const QStringList &playingNames()
{
    static const QStringList list{QStringLiteral("Playing audio"), QStringLiteral("WebKit Media Playback"),
                                  QStringLiteral("audio-playing")};
    return list;
}

const QSet<QString> &playingTypes()
{
    static const QSet<QString> set{QStringLiteral("PreventUserIdleSystemSleep"), QStringLiteral("NoIdleSleepAssertion"),
                                   mprisPlayingType};
    return set;
}

bool isBrowser(const QString &bundleID)
{
    const QString lowered = bundleID.toLower();
    // This must come before the prefix test, because a helper's identifier begins with that of its
    // browser: "com.google.Chrome.helper.renderer" would otherwise match "com.google.Chrome".
    if (lowered.endsWith(QLatin1String(".helper")) || lowered.contains(QLatin1String(".helper.")))
        return false;
    for (const QString &prefix : browserPrefixes()) {
        if (lowered.startsWith(prefix.toLower()))
            return true;
    }
    return false;
}

namespace {

// Needs both a known type and a known name, since a process can also prevent sleep for reasons
// that have nothing to do with playback.
bool isPlaying(const Assertion &assertion)
{
    if (!playingTypes().contains(assertion.type))
        return false;
    for (const QString &name : playingNames()) {
        if (assertion.name.contains(name, Qt::CaseSensitive))
            return true;
    }
    return false;
}

// A claim counts when it was made by, or on behalf of, either the candidate application or the
// sounding process. A claim by pid 50 on behalf of 200 thus matches candidate 200 whatever process
// is sounding.
bool claims(const Assertion &assertion, qint32 candidate, qint32 process)
{
    if (assertion.pid == candidate || assertion.pid == process)
        return true;
    return assertion.onBehalfOf && (*assertion.onBehalfOf == candidate || *assertion.onBehalfOf == process);
}

// The first owner that is a known application wins over the process's own identifier, so a helper
// is listed under its application. With neither known the label is, for example, "pid 4242".
QString label(const SoundingProcess &process, const QHash<qint32, QString> &apps)
{
    for (const qint32 owner : process.owners) {
        const auto app = apps.constFind(owner);
        if (app != apps.constEnd())
            return *app;
    }
    if (process.bundleID)
        return *process.bundleID;
    return QStringLiteral("pid ") + QString::number(process.pid);
}

} // namespace

Outcome decide(const std::vector<SoundingProcess> &sounding, const QHash<qint32, QString> &apps,
               const std::vector<Assertion> &assertions, bool pauseBrowsers)
{
    // All processes are checked for players before any browser is considered, so a player wins
    // even when it comes after a browser in the list.
    for (const SoundingProcess &process : sounding) {
        if (process.bundleID && players().contains(*process.bundleID))
            return Outcome::pauseApp(*process.bundleID);
    }

    if (pauseBrowsers) {
        std::vector<Assertion> playing;
        for (const Assertion &assertion : assertions) {
            if (isPlaying(assertion))
                playing.push_back(assertion);
        }
        for (const SoundingProcess &process : sounding) {
            // The sound may come from a child process that is not in apps itself, so its owners
            // are tried after it. With process 310, owners {200} and apps {200: "firefox"}, 310 is
            // skipped, 200 is a browser, and a playing claim by either pid gives
            // pauseBrowser("firefox").
            std::vector<qint32> candidates{process.pid};
            candidates.insert(candidates.end(), process.owners.begin(), process.owners.end());
            for (const qint32 candidate : candidates) {
                const auto app = apps.constFind(candidate);
                if (app == apps.constEnd() || !isBrowser(*app))
                    continue;
                for (const Assertion &assertion : playing) {
                    if (claims(assertion, candidate, process.pid))
                        return Outcome::pauseBrowser(*app);
                }
            }
        }
    }

    // Several processes of one application share a label and are listed once, in order of first
    // appearance. Nothing sounding gives an empty list.
    QStringList labels;
    for (const SoundingProcess &process : sounding) {
        const QString text = label(process, apps);
        if (!labels.contains(text))
            labels.append(text);
    }
    return Outcome::leaveAlone(labels);
}

} // namespace MediaPauseDecision
