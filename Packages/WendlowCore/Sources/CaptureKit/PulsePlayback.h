#pragma once

#include <memory>
#include <vector>

class PulseConnection;

// One short sound at a time on a playback stream of the sound server, for the tones. Nothing
// here waits for the server: play() hands the sound to the connection's own thread and returns
// at once. A sound that cannot start within `lateMs` is left out, since a late tone would mark
// the wrong moment; a server that has not answered by then is given up (PulseConnection::reset)
// and connected to anew, so tones come back once the server answers.
class PulsePlayback
{
public:
    struct Clip
    {
        std::vector<float> samples; // mono
        int sampleRate = 0;
    };

    explicit PulsePlayback(std::shared_ptr<PulseConnection> pulse = connection());
    ~PulsePlayback();
    PulsePlayback(const PulsePlayback &) = delete;
    PulsePlayback &operator=(const PulsePlayback &) = delete;

    // Plays the clip from its beginning at this volume (0 to 1); a sound of this player that
    // still plays is cut off.
    void play(const std::shared_ptr<const Clip> &clip, float volume);
    // Begins connecting to the server, so that the first sound need not wait for it.
    void prepare();

    // The connection every player uses: one of its own, so that giving up on a server that does
    // not answer never touches a recording.
    static std::shared_ptr<PulseConnection> connection();

    static constexpr int lateMs = 1000;

private:
    struct Sound;

    std::shared_ptr<PulseConnection> m_pulse;
    Sound *m_current = nullptr; // guarded by the connection's lock; the sound owns itself
};
