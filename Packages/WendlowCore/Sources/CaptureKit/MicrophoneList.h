#pragma once

#include "Microphone.h"

#include <QList>
#include <QObject>

class SourceWatch;

// The connected microphones (Microphones::connected), read from the sound server on a worker
// at the start and whenever the server's inputs change, and published to the thread this list
// lives on: reading it never waits for the server. Empty until the server first answered.
class MicrophoneList : public QObject
{
    Q_OBJECT

public:
    explicit MicrophoneList(QObject *parent = nullptr);
    ~MicrophoneList() override;

    QList<Microphone> microphones() const { return m_microphones; }
    // Reads the list again (once more after the reading under way, when one is).
    void refresh();

Q_SIGNALS:
    void changed();

private:
    SourceWatch *m_watch = nullptr;
    QList<Microphone> m_microphones;
    bool m_reading = false;
    bool m_readAgain = false;
};
