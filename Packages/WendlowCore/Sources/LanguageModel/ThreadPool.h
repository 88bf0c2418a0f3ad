#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of worker threads for the forward pass. run() hands out task indices to the
// workers and the calling thread alike and returns when every task has finished. One caller
// at a time.
class ThreadPool
{
public:
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    // Threads that take part in run(), the caller included; at most the pool's size.
    int threads() const { return m_active; }
    void setThreads(int threads);
    void run(int count, const std::function<void(int)> &task);

    // The machine's physical cores (hyper-threads of one core count once), at least 1.
    static int physicalCores();

private:
    void workerLoop(int index);
    void drain();

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int)> *m_task = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    std::atomic<int> m_pending{0};
    std::atomic<unsigned> m_generation{0};
    int m_active = 1;
    int m_inside = 0; // workers between picking up a run and leaving it; guarded by m_mutex
    bool m_stop = false;
};
