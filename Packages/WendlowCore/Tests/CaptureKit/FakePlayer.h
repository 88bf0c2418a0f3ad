#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A fake MPRIS player (fake_mpris_player.py) on the test session bus, optionally with an
// output stream of its own on the test sound server.
class FakePlayer
{
public:
    struct Options
    {
        QString name;               // org.mpris.MediaPlayer2.<name>
        QString desktopEntry;
        QString status = QStringLiteral("Playing");
        bool sound = true;
        QString binary = QStringLiteral("pacat"); // the process binary its stream reports
    };

    explicit FakePlayer(const Options &options);
    ~FakePlayer();

    bool isReady() const { return m_ready; }
    // True once its stream plays on the sound server (uncorked, from its child).
    bool isSounding() const;
    qint64 pid() const { return m_process.processId(); }
    QString busName() const;
    QString status() const;
    QStringList calls() const;
    // The user stopping playback in the player.
    void stop();
    // The player stops answering (SIGSTOP) until it is destroyed.
    void hang();

private:
    Options m_options;
    mutable QProcess m_process;
    bool m_ready = false;
    bool m_hung = false;
};
