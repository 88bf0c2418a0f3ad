#pragma once

#include <QByteArray>
#include <QProcess>

// Playback streams of this process on the test desktop's sound server: how the tests hear
// that a tone was played.
int ourSinkInputs();
// Record streams of this process on the sound server, corked or not.
int ourRecordStreams();

// The playback streams a sound server starts from now on, as the server announces them
// (pactl subscribe), so that a tone too short to be caught by asking for the streams is still
// heard. It counts every client's streams: meant for a server of the test's own.
class NewPlaybackStreams
{
public:
    NewPlaybackStreams();
    ~NewPlaybackStreams();
    NewPlaybackStreams(const NewPlaybackStreams &) = delete;
    NewPlaybackStreams &operator=(const NewPlaybackStreams &) = delete;

    // The server announces its events to this watch.
    bool isListening() const { return m_listening; }
    int count();

private:
    QProcess m_events;
    QByteArray m_heard;
    bool m_listening = false;
};
