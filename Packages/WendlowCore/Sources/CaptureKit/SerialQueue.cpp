/*
 * Passes work from async() callers to one thread through a deque under m_mutex; loop() sleeps on
 * m_wake until there is work or the queue is ending.
 */
#include "SerialQueue.h"

#include <pthread.h>

// m_thread is declared last, so all that loop() uses exists before it starts.
SerialQueue::SerialQueue(std::string label)
    : m_label(std::move(label))
    , m_thread([this] { loop(); })
{
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SerialQueue::async(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void SerialQueue::loop()
{
    // Thread names are limited to 15 characters: keep the label's last part.
    const std::string shortName = m_label.substr(m_label.find_last_of('.') + 1).substr(0, 15);
    pthread_setname_np(pthread_self(), shortName.c_str());
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_ending || !m_work.empty(); });
            // Empty here means ending, so queued work runs out first.
            if (m_work.empty())
                return;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        // Called without the lock, so work may itself call async().
        work();
    }
}
