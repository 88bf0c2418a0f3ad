#include "LanguageModel/ThreadPool.h"

#include "TestEnvironment.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class tst_ThreadPool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyIndexRunsExactlyOnce_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("count");
        QTest::newRow("caller alone") << 1 << 100;
        QTest::newRow("one task on many threads") << 4 << 1;
        QTest::newRow("fewer tasks than threads") << 8 << 3;
        QTest::newRow("many small tasks") << 4 << 5000;
        QTest::newRow("more tasks than one hand-out word holds") << 3 << 70000;
        // Waiting threads offer their cores to the others: runs still end when they outnumber them.
        QTest::newRow("more threads than cores") << 2 * ThreadPool::physicalCores() + 1 << 300;
    }

    // Back-to-back runs, as in a forward pass: no index is lost, repeated or run after run()
    // has returned.
    void everyIndexRunsExactlyOnce()
    {
        QFETCH(int, threads);
        QFETCH(int, count);
        ThreadPool pool(threads);
        std::vector<std::atomic<int>> hits(count);
        for (int round = 1; round <= 50; ++round) {
            pool.run(count, [&](int i) { hits[i].fetch_add(1, std::memory_order_relaxed); });
            for (int i = 0; i < count; ++i)
                QCOMPARE(hits[i].load(), round);
        }
    }

    // Workers that fell asleep between runs wake for the next one, and fewer active threads
    // still finish every task.
    void sleepingWorkersAndFewerThreads()
    {
        ThreadPool pool(4);
        std::atomic<int> total{0};
        std::atomic<bool> otherThread{false};
        const auto caller = std::this_thread::get_id();
        pool.run(64, [&](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::this_thread::get_id() != caller)
                otherThread = true;
            // The caller's tasks wait for a worker to take one: on a loaded machine the caller
            // could otherwise run all 64 before any worker is scheduled.
            for (const QDeadlineTimer deadline(30000); !otherThread && !deadline.hasExpired();)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            total++;
        });
        QCOMPARE(total.load(), 64);
        QVERIFY(otherThread.load());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pool.setThreads(2);
        QCOMPARE(pool.threads(), 2);
        pool.run(1000, [&](int) { total++; });
        QCOMPARE(total.load(), 1064);
        pool.setThreads(99);
        QCOMPARE(pool.threads(), 4);
    }

    // Workers set aside by setThreads() take no task, however many runs pass, and every one of
    // them takes part again once setThreads() asks for them.
    void workersSetAsideComeBack()
    {
        ThreadPool pool(4);
        const auto caller = std::this_thread::get_id();
        pool.setThreads(1);
        std::atomic<bool> otherThread{false};
        for (int round = 0; round < 20; ++round) {
            pool.run(50, [&](int) {
                if (std::this_thread::get_id() != caller)
                    otherThread = true;
            });
        }
        QVERIFY(!otherThread.load());
        pool.setThreads(4);
        std::mutex mutex;
        std::set<std::thread::id> seen;
        pool.run(4, [&](int) {
            {
                const std::lock_guard lock(mutex);
                seen.insert(std::this_thread::get_id());
            }
            // Each task waits until four threads hold one, so no thread can take two.
            for (const QDeadlineTimer deadline(30000); !deadline.hasExpired();) {
                {
                    const std::lock_guard lock(mutex);
                    if (seen.size() == 4)
                        break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        QCOMPARE(int(seen.size()), 4);
    }

    // A pool that ends right after a run ends, however its end meets the workers: one may wake
    // for the last run after the others took it, and look at the pool as it is being ended.
    void aPoolEndsRightAfterARun()
    {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread([ended] {
            for (int round = 0; round < 3000; ++round) {
                ThreadPool pool(8);
                pool.run(3, [](int) {});
            }
            *ended = true;
        }).detach();
        QTRY_VERIFY_WITH_TIMEOUT(ended->load(), 120000);
    }

    // Pools end while their workers sleep, after runs in which the caller slept too (a task
    // longer than the spin), as sessions come and go: every run completes and every pool ends.
    void poolsEndWhileTheirWorkersSleep()
    {
        for (int round = 0; round < 200; ++round) {
            ThreadPool pool(round % 2 ? 2 : 3);
            std::atomic<int> total{0};
            pool.run(3, [&](int i) {
                if (i == 2 && round % 4 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(400));
                total++;
            });
            QCOMPARE(total.load(), 3);
            std::this_thread::sleep_for(std::chrono::microseconds(250 + 50 * (round % 5)));
        }
    }
};

WENDLOW_TEST_MAIN(tst_ThreadPool)
#include "tst_ThreadPool.moc"
