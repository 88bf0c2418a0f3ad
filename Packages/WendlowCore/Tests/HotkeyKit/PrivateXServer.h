#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// An Xvfb of the test's own, on a free display chosen by the server itself, so that no other
// test's input reaches it and none of ours leaves it. It can be killed and started again (on a
// new display) to play a lost X server.
class PrivateXServer
{
public:
    // One X screen per size ("WxHxD"); one 640 × 480 screen when none is given.
    explicit PrivateXServer(QStringList screens = {});
    ~PrivateXServer();

    bool start();
    void kill();
    QByteArray displayName() const { return m_displayName; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_displayName;
    int m_starts = 0;
    QStringList m_screens;
};
