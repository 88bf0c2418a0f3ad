#pragma once

#include "MprisPlayer.h"

#include <QList>

#include <functional>

class QObject;

// The MPRIS media players of the session bus. Every call is asynchronous with a short timeout,
// so a player that hangs delays nothing; the answers arrive on the thread of `context`.
namespace MprisPlayers {

constexpr int timeoutMs = 500;

// Every player with its owner process, desktop entry and playback status, once each of them
// answered or timed out.
void snapshot(QObject *context, std::function<void(QList<MprisPlayer>)> done);
void pause(QObject *context, const QString &owner, std::function<void()> done);
// Asks for the status first and calls Play only when the player is still paused.
void playIfPaused(QObject *context, const QString &owner, std::function<void(bool played)> done);

} // namespace MprisPlayers
