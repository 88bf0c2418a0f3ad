#include "ThreadPool.h"

#include "Utils/PhysicalCores.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Threads spin this long before they sleep: long enough to catch the next matrix product of
// a token, short enough not to take the CPU from busy neighbours between requests.
constexpr auto spinTime = std::chrono::microseconds(200);
// For this long they only pause; after it they also offer the core to other threads between
// looks, so that on a machine with more runnable threads than cores the one whose work they wait
// for gets to run.
constexpr auto pauseOnlyTime = std::chrono::microseconds(20);

template<typename Done>
bool spinBriefly(Done done)
{
    const auto now = std::chrono::steady_clock::now();
    const auto yieldFrom = now + pauseOnlyTime;
    const auto until = now + spinTime;
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            if (done())
                return true;
            _mm_pause();
        }
        const auto time = std::chrono::steady_clock::now();
        if (time >= until)
            return done();
        if (time >= yieldFrom)
            std::this_thread::yield();
    }
}

} // namespace

ThreadPool::ThreadPool(int threads)
{
    const int count = std::max(1, threads);
    m_active.store(count);
    for (int i = 1; i < count; ++i)
        m_workers.emplace_back([this, i] { workerLoop(i); });
}

ThreadPool::~ThreadPool()
{
    {
        const std::lock_guard lock(m_sleep);
        m_stop.store(true);
        m_work.fetch_add(uint64_t(1) << 32);
    }
    m_newWork.notify_all();
    m_activated.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

void ThreadPool::setThreads(int threads)
{
    {
        const std::lock_guard lock(m_sleep);
        m_active.store(std::clamp(threads, 1, static_cast<int>(m_workers.size()) + 1));
    }
    m_activated.notify_all();
}

void ThreadPool::run(int count, const std::function<void(int)> &task)
{
    for (int offset = 0; offset < count; offset += maxTasksPerRun)
        runBatch(offset, std::min(maxTasksPerRun, count - offset), task);
}

void ThreadPool::runBatch(int offset, int count, const std::function<void(int)> &task)
{
    if (m_active.load(std::memory_order_relaxed) == 1 || count == 1) {
        for (int i = 0; i < count; ++i)
            task(offset + i);
        return;
    }
    // No thread holds a claim on the previous run any more (it finished), so its fields are free.
    m_task = &task;
    m_offset = offset;
    m_pending.store(count, std::memory_order_relaxed);
    const uint32_t generation = generationOf(m_work.load(std::memory_order_relaxed)) + 1;
    m_work.store((uint64_t(generation) << 32) | (uint64_t(count) << 16));
    // A worker counts itself as sleeping and looks at the work word under the mutex, so one
    // that has not counted itself yet will see this run, and one that has is waiting by the
    // time the mutex is free.
    if (m_sleepingWorkers.load() > 0) {
        { const std::lock_guard lock(m_sleep); }
        m_newWork.notify_all();
    }
    drain(generation);
    waitUntilFinished();
}

// Takes the next index of the run `generation`, if that run still has one.
bool ThreadPool::claim(uint32_t generation, int &index)
{
    uint64_t work = m_work.load(std::memory_order_acquire);
    for (;;) {
        const int next = static_cast<int>(work & 0xFFFF);
        const int count = static_cast<int>((work >> 16) & 0xFFFF);
        if (generationOf(work) != generation || next >= count)
            return false;
        if (m_work.compare_exchange_weak(work, work + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
            index = next;
            return true;
        }
    }
}

void ThreadPool::drain(uint32_t generation)
{
    int index;
    while (claim(generation, index)) {
        // Until this task is counted off, the caller cannot start another run, so m_task and
        // m_offset still describe the run the index was claimed from.
        (*m_task)(m_offset + index);
        if (m_pending.fetch_sub(1) == 1 && m_callerSleeping.load()) {
            { const std::lock_guard lock(m_sleep); }
            m_finished.notify_one();
        }
    }
}

void ThreadPool::waitUntilFinished()
{
    // Sequentially consistent loads: against the stores that announce sleepers (see runBatch).
    const auto finished = [this] { return m_pending.load() == 0; };
    if (spinBriefly(finished))
        return;
    std::unique_lock lock(m_sleep);
    m_callerSleeping.store(true);
    m_finished.wait(lock, finished);
    m_callerSleeping.store(false);
}

void ThreadPool::workerLoop(int index)
{
    uint32_t seen = 0;
    for (;;) {
        // The end counts as news: a worker that woke for a run the others had taken may look at
        // the work word only after the end moved it on, and would then wait for a run to come.
        const auto fresh = [&] { return m_stop.load() || generationOf(m_work.load()) != seen; };
        if (!spinBriefly(fresh)) {
            std::unique_lock lock(m_sleep);
            m_sleepingWorkers.fetch_add(1);
            m_newWork.wait(lock, fresh);
            m_sleepingWorkers.fetch_sub(1);
        }
        if (m_stop.load())
            return;
        seen = generationOf(m_work.load(std::memory_order_acquire));
        if (index >= m_active.load(std::memory_order_relaxed)) {
            seen = waitUntilActive(index);
            if (m_stop.load())
                return;
        }
        drain(seen);
    }
}

uint32_t ThreadPool::waitUntilActive(int index)
{
    std::unique_lock lock(m_sleep);
    m_activated.wait(lock, [&] { return m_stop.load() || index < m_active.load(); });
    return generationOf(m_work.load(std::memory_order_acquire));
}

int ThreadPool::physicalCores()
{
    return PhysicalCores::count();
}
