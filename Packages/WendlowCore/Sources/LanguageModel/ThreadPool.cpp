#include "ThreadPool.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <immintrin.h>

#include <algorithm>
#include <chrono>

namespace {

// Waiting threads spin this long before they sleep: long enough to catch the next matrix
// product of a token, short enough not to take the CPU from busy neighbours.
constexpr auto spinTime = std::chrono::microseconds(30);

template<typename Done>
void spinBriefly(Done done)
{
    const auto until = std::chrono::steady_clock::now() + spinTime;
    while (!done()) {
        for (int i = 0; i < 8; ++i)
            _mm_pause();
        if (std::chrono::steady_clock::now() >= until)
            return;
    }
}

} // namespace

ThreadPool::ThreadPool(int threads)
{
    m_active = std::max(1, threads);
    for (int i = 1; i < m_active; ++i)
        m_workers.emplace_back([this, i] { workerLoop(i); });
}

void ThreadPool::setThreads(int threads)
{
    std::lock_guard lock(m_mutex);
    m_active = std::clamp(threads, 1, static_cast<int>(m_workers.size()) + 1);
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_generation.fetch_add(1);
    }
    m_wake.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

void ThreadPool::drain()
{
    for (;;) {
        const int index = m_next.fetch_add(1, std::memory_order_relaxed);
        if (index >= m_count)
            return;
        (*m_task)(index);
        if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard lock(m_mutex);
            m_done.notify_all();
        }
    }
}

void ThreadPool::run(int count, const std::function<void(int)> &task)
{
    if (count <= 0)
        return;
    if (m_active == 1 || count == 1) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    {
        // A worker that woke late for the previous run may still be looking at its counters.
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_inside == 0; });
        m_task = &task;
        m_count = count;
        m_next.store(0, std::memory_order_relaxed);
        m_pending.store(count, std::memory_order_relaxed);
        m_generation.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    drain();
    spinBriefly([this] { return m_pending.load(std::memory_order_acquire) == 0; });
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending.load(std::memory_order_acquire) == 0 && m_inside == 0; });
}

void ThreadPool::workerLoop(int index)
{
    unsigned seen = 0;
    for (;;) {
        spinBriefly([&] { return m_generation.load(std::memory_order_acquire) != seen; });
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_generation.load(std::memory_order_relaxed) != seen; });
            seen = m_generation.load(std::memory_order_relaxed);
            if (m_stop)
                return;
            if (index >= m_active)
                continue;
            ++m_inside;
        }
        drain();
        {
            std::lock_guard lock(m_mutex);
            --m_inside;
        }
        m_done.notify_all();
    }
}

int ThreadPool::physicalCores()
{
    QSet<QString> cores;
    const QDir cpus(QStringLiteral("/sys/devices/system/cpu"));
    const QStringList entries = cpus.entryList({QStringLiteral("cpu[0-9]*")}, QDir::Dirs);
    for (const QString &cpu : entries) {
        QFile package(cpus.filePath(cpu + QStringLiteral("/topology/physical_package_id")));
        QFile core(cpus.filePath(cpu + QStringLiteral("/topology/core_id")));
        if (!package.open(QIODevice::ReadOnly) || !core.open(QIODevice::ReadOnly))
            continue;
        cores.insert(QString::fromLatin1(package.readAll().trimmed() + ':' + core.readAll().trimmed()));
    }
    const int fromTopology = static_cast<int>(cores.size());
    const int online = static_cast<int>(std::thread::hardware_concurrency());
    if (fromTopology > 0)
        return online > 0 ? std::min(fromTopology, online) : fromTopology;
    return std::max(1, online);
}
