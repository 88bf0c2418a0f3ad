/*
 * Pauses other applications' media in asynchronous steps: a worker thread lists the sounding
 * processes, a snapshot of the players follows, then decide picks the application and pausePlayers
 * sends the pauses. The shared State is touched only in the steps that run on the main thread, so
 * it has no lock. Each request raises `outstanding` and its answer lowers it through settle. A
 * resume raises `round`, which makes answers of an older pause drop out, and sends play to the
 * remembered players.
 */
#include "MediaPause.h"

#include "MediaPauseDecision.h"
#include "MprisPlayers.h"
#include "ProcessTable.h"
#include "PulseSinkInputs.h"
#include "Store/Defaults.h"
#include "Utils/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QtConcurrent>

using MediaPauseDecision::Outcome;
using MediaPauseDecision::SoundingProcess;

namespace {

struct State
{
    bool paused = false;
    QStringList pausedPlayers; // unique bus names of the players this application paused
    bool pausing = false;      // a snapshot for a pause is under way
    int round = 0;             // every resume ends the pause round before it
    int outstanding = 0;       // asynchronous steps not yet answered
};

State &state()
{
    static State instance;
    return instance;
}

// Receives the answers of the asynchronous steps on the main thread.
QObject &context()
{
    // Never deleted, so an answer that arrives late still has a receiver. It is moved to the
    // application's thread in case the first call came from another one.
    static QObject *object = [] {
        auto *made = new QObject;
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *object;
}

std::vector<SoundingProcess> soundingProcesses()
{
    const qint32 self = qint32(QCoreApplication::applicationPid());
    std::vector<SoundingProcess> sounding;
    for (const SinkInput &input : PulseSinkInputs::list()) {
        // A corked stream is open but paused, so it makes no sound; this application's own streams
        // do not count either.
        if (input.corked || input.pid == self)
            continue;
        SoundingProcess process;
        process.pid = input.pid.value_or(0);
        if (!input.binary.isEmpty())
            process.bundleID = input.binary;
        // The player may be registered by the parent of the process that sounds, so the parent is
        // kept as an owner. Process 1 is left out because it adopts orphans and would tie
        // unrelated programs together: parent 400 is kept, parent 1 is not.
        if (const std::optional<qint32> parent = ProcessTable::parent(process.pid);
            parent && *parent > 1 && *parent != process.pid)
            process.owners.push_back(*parent);
        sounding.push_back(process);
    }
    return sounding;
}

// The processes that make the decided application sound: their players are the ones to pause.
QSet<qint32> processesOf(const Outcome &outcome, const std::vector<SoundingProcess> &sounding,
                         const QHash<qint32, QString> &apps)
{
    QSet<qint32> pids;
    for (const SoundingProcess &process : sounding) {
        bool belongs = false;
        // An application is matched by the binary of its stream, a browser by the player
        // registered under the process or its parent.
        if (outcome.kind == Outcome::Kind::pauseApp) {
            belongs = process.bundleID == outcome.bundleID;
        } else {
            belongs = apps.value(process.pid) == outcome.bundleID;
            for (const qint32 owner : process.owners)
                belongs = belongs || apps.value(owner) == outcome.bundleID;
        }
        if (belongs) {
            pids.insert(process.pid);
            for (const qint32 owner : process.owners)
                pids.insert(owner);
        }
    }
    return pids;
}

void settle()
{
    --state().outstanding;
}

void logLeftAlone(const QString &labels)
{
    qCInfo(logMedia, "Not pausing: %s has sound open but isn't a player that is playing", qUtf8Printable(labels));
}

void pausePlayers(const Outcome &outcome, const std::vector<SoundingProcess> &sounding,
                  const QList<MprisPlayer> &players, const QHash<qint32, QString> &apps)
{
    const QSet<qint32> pids = processesOf(outcome, sounding, apps);
    QStringList targets;
    for (const MprisPlayer &player : players) {
        if (!player.isPlaying() || player.owner.isEmpty())
            continue;
        // A stream without a known process puts 0 in the set, so the check for a positive pid
        // keeps a player with no known process from matching it. Such a player can still match by
        // name.
        if ((player.pid > 0 && pids.contains(player.pid)) || player.app().compare(outcome.bundleID, Qt::CaseInsensitive) == 0)
            targets.append(player.owner);
    }
    // `paused` stays false here, so a later resume sends nothing and the next pause tries again.
    if (targets.isEmpty()) {
        logLeftAlone(outcome.bundleID);
        return;
    }
    State &s = state();
    for (const QString &owner : targets) {
        ++s.outstanding;
        MprisPlayers::pause(&context(), owner, settle);
    }
    // Set without waiting for the answers, so a resume that comes right after still knows which
    // players to start.
    s.paused = true;
    s.pausedPlayers = targets;
    if (outcome.kind == Outcome::Kind::pauseApp)
        qCInfo(logMedia, "Paused playing media in %s", qUtf8Printable(outcome.bundleID));
    else
        qCInfo(logMedia, "Paused browser media in %s", qUtf8Printable(outcome.bundleID));
}

void decide(int round, const std::vector<SoundingProcess> &sounding, const QList<MprisPlayer> &players)
{
    State &s = state();
    // `pausing` is left as it is, since it may by now belong to a newer pause. For example, a
    // pause in round 0, a resume and a second pause in round 1 leave the flag to round 1 when the
    // answer for round 0 arrives.
    if (round != s.round)
        return;
    s.pausing = false;

    const bool browsers = MediaPause::pauseBrowserVideo();
    QHash<qint32, QString> apps;
    std::vector<MediaPauseDecision::Assertion> assertions;
    // With the setting off both collections stay empty, so the decision rests on the sounding
    // streams alone.
    if (browsers) {
        for (const MprisPlayer &player : players) {
            if (player.pid <= 0)
                continue;
            apps.insert(player.pid, player.app());
            if (player.isPlaying())
                assertions.push_back({player.pid, std::nullopt, MediaPauseDecision::mprisPlayingName,
                                      MediaPauseDecision::mprisPlayingType});
        }
    }
    const Outcome outcome = MediaPauseDecision::decide(sounding, apps, assertions, browsers);
    if (outcome.kind == Outcome::Kind::leaveAlone) {
        if (!outcome.ignored.isEmpty())
            logLeftAlone(outcome.ignored.join(QStringLiteral(", ")));
        return;
    }
    pausePlayers(outcome, sounding, players, apps);
}

} // namespace

void MediaPause::pauseIfPlaying()
{
    State &s = state();
    // A second call while media is paused or a snapshot is under way must not replace the list of
    // remembered players.
    if (s.paused || s.pausing)
        return;
    s.pausing = true;
    const int round = s.round;
    ++s.outstanding;
    // The listing runs on a worker thread so that it does not hold up the main thread; the
    // continuation comes back to the thread of context().
    QtConcurrent::run(soundingProcesses).then(&context(), [round](const std::vector<SoundingProcess> &sounding) {
        State &s = state();
        // Comes before the check of the round, so that an abandoned pause also lowers the count
        // and isBusy can become false.
        settle();
        if (round != s.round)
            return;
        if (sounding.empty()) {
            s.pausing = false;
            return;
        }
        ++s.outstanding;
        MprisPlayers::snapshot(&context(), [round, sounding](const QList<MprisPlayer> &players) {
            settle();
            decide(round, sounding, players);
        });
    });
}

void MediaPause::resumeIfPaused()
{
    State &s = state();
    // Raised even when nothing is paused yet, because a pause still waiting for its snapshot must
    // not take effect after this.
    ++s.round;
    s.pausing = false;
    if (!s.paused)
        return;
    s.paused = false;
    const QStringList players = std::exchange(s.pausedPlayers, {});
    for (const QString &owner : players) {
        ++s.outstanding;
        // Settles whether or not the player was started, as the count only tracks answers.
        MprisPlayers::playIfPaused(&context(), owner, [](bool) { settle(); });
    }
    qCInfo(logMedia, "Resumed media");
}

bool MediaPause::isPaused()
{
    return state().paused;
}

bool MediaPause::isBusy()
{
    return state().outstanding > 0;
}

bool MediaPause::waitUntilSettled(int timeoutMs)
{
    // A timeout of 0 has expired at once and only reports the current state; -1 never expires.
    const QDeadlineTimer deadline(timeoutMs);
    while (isBusy() && !deadline.hasExpired()) {
        // The answers are delivered through the event loop of the main thread, so sleeping alone
        // would never bring the count to zero. The short sleep keeps the loop from using a whole
        // core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return !isBusy();
}

bool MediaPause::pauseBrowserVideo()
{
    return Defaults::shared().boolValue(pauseBrowserVideoKey).value_or(false);
}

void MediaPause::setPauseBrowserVideo(bool on)
{
    Defaults::shared().setBool(pauseBrowserVideoKey, on);
}
