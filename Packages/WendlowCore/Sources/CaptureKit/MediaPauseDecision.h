#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Decides from a snapshot of who is sounding whether to pause a media player, a browser that
// plays media (only when allowed), or nothing. Pure: it reads no system state.
// On Linux an application's identifier is its process binary (for sounding streams) or its
// desktop entry (for the media players on the session bus), and an MPRIS player reporting
// "Playing" stands for a playback assertion of the process that owns it.
namespace MediaPauseDecision {

// A process with an output stream running.
struct SoundingProcess
{
    qint32 pid = 0;
    std::optional<QString> bundleID;
    // The processes behind it (its parent), each above 1 and not pid itself.
    std::vector<qint32> owners;

    friend bool operator==(const SoundingProcess &, const SoundingProcess &) = default;
};

// A claim by a process that it is playing media.
struct Assertion
{
    qint32 pid = 0;
    std::optional<qint32> onBehalfOf;
    QString name;
    QString type;

    friend bool operator==(const Assertion &, const Assertion &) = default;
};

struct Outcome
{
    enum class Kind
    {
        pauseApp,
        pauseBrowser,
        leaveAlone,
    };

    Kind kind = Kind::leaveAlone;
    QString bundleID;   // pauseApp, pauseBrowser
    QStringList ignored; // leaveAlone: labels of the sounding processes left alone

    static Outcome pauseApp(const QString &bundleID) { return {Kind::pauseApp, bundleID, {}}; }
    static Outcome pauseBrowser(const QString &bundleID) { return {Kind::pauseBrowser, bundleID, {}}; }
    static Outcome leaveAlone(const QStringList &ignored) { return {Kind::leaveAlone, {}, ignored}; }

    friend bool operator==(const Outcome &, const Outcome &) = default;
};

const QSet<QString> &players();
const QStringList &browserPrefixes();
const QStringList &playingNames();
const QSet<QString> &playingTypes();

// The type and name of the assertion that stands for an MPRIS player reporting "Playing".
inline const QString mprisPlayingType = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString mprisPlayingName = QStringLiteral("audio-playing");

// True for a browser application, not one of its helper processes.
bool isBrowser(const QString &bundleID);

Outcome decide(const std::vector<SoundingProcess> &sounding, const QHash<qint32, QString> &apps,
               const std::vector<Assertion> &assertions, bool pauseBrowsers);

} // namespace MediaPauseDecision
