#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class QThreadPool;

// Whether the screen is locked, as far as starting a dictation or typing goes: while a screen
// locker (or any other program) holds the keyboard, a dictation would listen behind the lock and
// its keys would reach the locker. Each reading runs on a thread of its own, never on the
// caller's. Lives on the main thread.
class ScreenLock : public QObject
{
    Q_OBJECT

public:
    // Blocking: true while the screen is locked, none when that cannot be told (which counts as
    // not locked).
    using Check = std::function<std::optional<bool>()>;

    // Without a check: whether another program holds the keyboard of $DISPLAY (KeyboardGrab).
    explicit ScreenLock(Check check = {}, QObject *parent = nullptr);
    ~ScreenLock() override;

    // The reading, from its own thread; true while locked.
    QFuture<bool> isLocked();
    // Runs `unlocked` on this object's thread once a reading finds the screen unlocked; asked
    // every `pollMs` until then (a reading grabs the keyboard for an instant, so never often).
    void whenUnlocked(std::function<void()> unlocked);
    void setPollInterval(int milliseconds) { m_poll.setInterval(milliseconds); }

private:
    void poll();

    Check m_check;
    QThreadPool *m_pool;
    QTimer m_poll;
    bool m_polling = false;
    QList<std::function<void()>> m_waiting;
};
