// The screen lock reading against a real X server of the test's own and a locker that grabs the
// keyboard as X11 screen lockers do.
#include "HotkeyKit/KeyboardGrab.h"
#include "HotkeyKit/ScreenLock.h"
#include "KeyboardLocker.h"
#include "PrivateXServer.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// An upper limit in milliseconds: the waits using it end as soon as their condition holds.
constexpr int longWait = 20000;

} // namespace

class tst_ScreenLock : public QObject
{
    Q_OBJECT

    PrivateXServer m_server;

    // The closure copies the display name and shares ownership of the counter, so it depends on
    // neither the fixture nor the caller's pointer. The counter is atomic, so the check may run on
    // another thread.
    ScreenLock::Check check(std::shared_ptr<std::atomic_int> reads = {})
    {
        return [display = m_server.displayName(), reads] {
            if (reads)
                ++*reads;
            return KeyboardGrab::heldByAnother(display);
        };
    }

    // A timeout gives nullopt, which equals neither expected value, so a reading that never
    // finishes cannot pass as "not locked".
    static std::optional<bool> read(ScreenLock &lock)
    {
        QFuture<bool> future = lock.isLocked();
        if (!QTest::qWaitFor([&] { return future.isFinished(); }, longWait))
            return std::nullopt;
        return future.result();
    }

private Q_SLOTS:
    // When this fails, Qt Test skips the test functions, so none of them runs without the server.
    void initTestCase() { QVERIFY(m_server.start()); }

    void readsTheGrab_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("nobody holds the keyboard") << false;
        QTest::newRow("a locker holds the keyboard") << true;
    }

    void readsTheGrab()
    {
        QFETCH(bool, locked);
        KeyboardLocker locker(m_server.displayName());
        if (locked)
            QVERIFY(locker.lock());
        ScreenLock lock(check());
        QCOMPARE(read(lock), std::optional<bool>(locked));
        // The second reading shows that the first left the answer unchanged.
        QCOMPARE(read(lock), std::optional<bool>(locked));
        // A reading that took the keyboard gave it back at once: a locker gets it now.
        if (!locked)
            QVERIFY(locker.lock());
    }

    void noDisplayIsNotLocked()
    {
        // A display that cannot be reached has to read as not locked.
        ScreenLock lock([] { return KeyboardGrab::heldByAnother(":65534"); });
        QCOMPARE(read(lock), std::optional<bool>(false));
    }

    void toldOnceUnlocked()
    {
        KeyboardLocker locker(m_server.displayName());
        QVERIFY(locker.lock());
        auto reads = std::make_shared<std::atomic_int>(0);
        ScreenLock lock(check(reads));
        lock.setPollInterval(20);
        int told = 0;
        lock.whenUnlocked([&] { ++told; });
        lock.whenUnlocked([&] { ++told; });
        // Three readings under the lock prove that polling goes on, so the zero below means the
        // callbacks were held back and not that nothing had been read yet.
        QTRY_VERIFY_WITH_TIMEOUT(*reads >= 3, longWait);
        QCOMPARE(told, 0);
        locker.unlock();
        // One for each of the two registered callbacks.
        QTRY_COMPARE_WITH_TIMEOUT(told, 2, longWait);
    }
};

WENDLOW_TEST_MAIN(tst_ScreenLock)
#include "tst_ScreenLock.moc"
