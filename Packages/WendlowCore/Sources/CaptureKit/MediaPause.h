#pragma once

#include <QString>

// Pauses the media that another application plays when a dictation starts, and resumes it when
// listening ends. Who is sounding comes from the sound server's output streams; pausing goes
// to the MPRIS players of the session bus: the players of the chosen application that are
// Playing get Pause and are remembered; resuming sends Play only to those still Paused, so media
// that the user stopped meanwhile is not started again. Main thread only. Nothing here blocks:
// the snapshot and every player call run asynchronously with a short timeout.
class MediaPause
{
public:
    MediaPause() = delete;

    static void pauseIfPlaying();
    static void resumeIfPaused();

    // True from the moment this application paused something until it resumes it.
    static bool isPaused();
    // True while a snapshot, a pause or a resume is still waiting for answers.
    static bool isBusy();
    // Runs the event loop until nothing is outstanding or the time has run out (at quit, so the
    // resume reaches the players); returns !isBusy().
    static bool waitUntilSettled(int timeoutMs);

    // User-defaults key "pauseBrowserVideo": absent reads as false. Players are paused in any case.
    static bool pauseBrowserVideo();
    static void setPauseBrowserVideo(bool on);
    static inline const QString pauseBrowserVideoKey = QStringLiteral("pauseBrowserVideo");
};
