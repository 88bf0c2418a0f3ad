#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// An Xvfb of the test's own, on a free display chosen by the server itself, so that no other
// test's input reaches it and none of ours leaves it. It can be killed and started again (on a
// new display) to play a lost X server.
//
// A killed server's display stays taken until this object starts again or goes: the test keeps
// the server's listening socket (taken from it before it dies, and shut so that it refuses every
// connection), so that no other X server on the machine can come up on that display and answer
// the killed server's name.
class PrivateXServer
{
public:
    // One X screen per size ("WxHxD"); one 640 × 480 screen when none is given.
    explicit PrivateXServer(QStringList screens = {});
    ~PrivateXServer();

    bool start();
    void kill();
    QByteArray displayName() const { return m_displayName; }
    // The killed server's display is held (false where the system does not let the test take
    // the socket, and while the server runs).
    bool holdsDisplay() const { return m_heldSocket >= 0; }

private:
    void holdSocket();
    void release();

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_displayName;
    int m_starts = 0;
    QStringList m_screens;
    int m_heldSocket = -1;
    int m_heldDisplay = -1;
};
