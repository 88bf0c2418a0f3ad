/*
 * Counts each device call by the kind of thread that makes it, then passes it on to the real
 * server.
 */
#include "WatchedDevices.h"

#include <QCoreApplication>
#include <QThread>

WatchedDevices::WatchedDevices()
{
    AudioDevices::setForTesting(this);
}

WatchedDevices::~WatchedDevices()
{
    AudioDevices::setForTesting(nullptr);
}

void WatchedDevices::note()
{
    // The application object must exist by now, since its thread is taken as the main one. Atomic
    // counters let several threads count at once.
    ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? mainThreadCalls : otherCalls);
}

bool WatchedDevices::answers()
{
    note();
    return m_server.answers();
}

std::vector<AudioSource> WatchedDevices::sources()
{
    note();
    return m_server.sources();
}

std::optional<QString> WatchedDevices::defaultSourceName()
{
    note();
    return m_server.defaultSourceName();
}

std::unique_ptr<AudioEngine> WatchedDevices::makeEngine(const std::optional<QString> &sourceName)
{
    note();
    return m_server.makeEngine(sourceName);
}
