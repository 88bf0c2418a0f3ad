/*
 * Keeps a cached microphone list in step with the server by reading it on a worker and storing the
 * result on this object's thread. The two flags have no lock, so refresh() must be called on that
 * thread too.
 */
#include "MicrophoneList.h"

#include "Microphones.h"
#include "SourceWatch.h"

#include <QFuture>
#include <QtConcurrent>

#include <utility>

MicrophoneList::MicrophoneList(QObject *parent)
    : QObject(parent), m_watch(new SourceWatch(this))
{
    connect(m_watch, &SourceWatch::changed, this, &MicrophoneList::refresh);
    refresh();
}

MicrophoneList::~MicrophoneList() = default;

void MicrophoneList::refresh()
{
    if (m_reading) {
        // However many requests arrive during one reading, they lead to a single further reading.
        m_readAgain = true;
        return;
    }
    m_reading = true;
    // Passing this as the context runs the continuation on the list's thread and drops it if the
    // list is destroyed first.
    QtConcurrent::run(&Microphones::connected).then(this, [this](const QList<Microphone> &microphones) {
        // Cleared before the refresh() below, which would otherwise only set m_readAgain and
        // return.
        m_reading = false;
        if (microphones != m_microphones) {
            m_microphones = microphones;
            Q_EMIT changed();
        }
        if (std::exchange(m_readAgain, false))
            refresh();
    });
}
