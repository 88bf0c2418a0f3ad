#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

// A sound server of one test process: PulseAudio with a null sink and the desktop's two
// sources ("wendlow_sine" hears a tone, "wendlow_silent" nothing), on a socket in a folder of
// its own. From the moment it is made this process, and the programs it starts, use it
// (PULSE_SERVER); the desktop's server is theirs again when it goes. A test may stop it
// (SIGSTOP) for as long as it needs without holding up the tests beside it. Made before the
// first use of the sound server.
class PrivateSoundServer
{
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    // The server answers pactl.
    bool isReady() const { return m_ready; }
    qint64 processId() const { return m_server.processId(); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QByteArray m_previous;
    bool m_ready = false;
};
