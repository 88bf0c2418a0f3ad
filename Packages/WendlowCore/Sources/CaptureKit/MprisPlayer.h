#pragma once

#include <QString>

// A media player on the session bus (MPRIS).
struct MprisPlayer
{
    // Every player's bus name starts with this.
    static inline const QString busPrefix = QStringLiteral("org.mpris.MediaPlayer2.");

    QString busName;        // org.mpris.MediaPlayer2.<name>
    QString owner;          // the unique name of its connection, so calls reach this instance only
    qint32 pid = 0;         // the process that owns the connection, 0 when unknown
    QString desktopEntry;
    QString identity;
    QString playbackStatus; // "Playing", "Paused", "Stopped"; empty when it did not answer

    // The application's identifier: its desktop entry, else the name after "org.mpris.MediaPlayer2.".
    QString app() const;
    bool isPlaying() const { return playbackStatus == QLatin1String("Playing"); }
};
