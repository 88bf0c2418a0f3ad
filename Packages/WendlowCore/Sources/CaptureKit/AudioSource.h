#pragma once

#include "Utils/HiddenCharacters.h"

#include <QString>
#include <QtGlobal>

// One input of the sound server, as the server lists it (monitors of outputs included).
struct AudioSource
{
    quint32 index = 0;         // the server's id of the source; a reloaded source gets a new one
    QString name;              // stable name, the microphone's id
    QString description;       // display name, as the server has it
    bool isMonitor = false;    // records an output, not a microphone
    quint32 transport = 0;     // MicSpeed transport code
    quint32 sampleRate = 0;
    quint8 channels = 0;

    // The name shown for a source without a description.
    static inline const QString unnamed = QStringLiteral("Microphone");

    // The description as it may be shown: a device names itself, so control and direction
    // characters are dropped; nothing left reads as `unnamed`.
    QString displayName() const
    {
        const QString shown = HiddenCharacters::removed(description);
        return shown.isEmpty() ? unnamed : shown;
    }
};
