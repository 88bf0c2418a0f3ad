#pragma once

#include <QString>
#include <QtGlobal>

// One input of the sound server, as the server lists it (monitors of outputs included).
struct AudioSource
{
    quint32 index = 0;         // the server's id of the source; a reloaded source gets a new one
    QString name;              // stable name, the microphone's id
    QString description;       // display name
    bool isMonitor = false;    // records an output, not a microphone
    quint32 transport = 0;     // MicSpeed transport code
    quint32 sampleRate = 0;
    quint8 channels = 0;

    // The name shown for a source without a description.
    static inline const QString unnamed = QStringLiteral("Microphone");

    QString displayName() const { return description.isEmpty() ? unnamed : description; }
};
