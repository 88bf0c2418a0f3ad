#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of worker threads for the forward pass. run() hands out task indices to the
// workers and the calling thread alike and returns when every task has finished. One caller
// at a time.
//
// A token's forward pass is a few hundred runs of well under a millisecond each, so handing
// out work takes no lock: the run's generation, task count and next index share one atomic
// word that threads claim indices from, and threads between runs spin briefly on it. Only
// then do they sleep, on a condition variable whose mutex guards every change they wait for.
// Workers beyond threads() sleep until setThreads() takes them in again: runs neither wake them
// nor share the work word with them.
class ThreadPool
{
public:
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    // Threads that take part in run(), the caller included; at most the pool's size.
    int threads() const { return m_active.load(std::memory_order_relaxed); }
    void setThreads(int threads);
    void run(int count, const std::function<void(int)> &task);

    // The machine's physical cores (hyper-threads of one core count once), at least 1.
    static int physicalCores();

private:
    // m_work: generation (32 bits) | task count (16 bits) | next index (16 bits).
    static constexpr int maxTasksPerRun = 0xFFFF;
    static uint32_t generationOf(uint64_t work) { return static_cast<uint32_t>(work >> 32); }
    void runBatch(int offset, int count, const std::function<void(int)> &task);
    bool claim(uint32_t generation, int &index);
    void drain(uint32_t generation);
    void workerLoop(int index);
    // Until the worker `index` is among the active threads again (or the pool stops); returns
    // the generation of the work word by then.
    uint32_t waitUntilActive(int index);
    void waitUntilFinished();

    std::vector<std::thread> m_workers;
    const std::function<void(int)> *m_task = nullptr;
    int m_offset = 0;
    std::atomic<uint64_t> m_work{0};
    std::atomic<int> m_pending{0};
    std::mutex m_sleep;
    std::condition_variable m_newWork;
    std::condition_variable m_finished;
    std::condition_variable m_activated;
    std::atomic<int> m_sleepingWorkers{0};
    std::atomic<bool> m_callerSleeping{false};
    std::atomic<int> m_active{1};
    std::atomic<bool> m_stop{false};
};
