#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// The moment to press the paste key after this process took the clipboard. Programs that watch
// the clipboard's owner ask the new owner what it offers as soon as they hear of the change,
// and some (GNOME Terminal) drop a paste asked for while that question is still out: the key
// waits until the X server names this process as the owner and the questions that came in
// answer to the change were answered (no new one for a short while), or until a short grace
// passed without any. Never longer than `limitMs`; the main thread keeps running meanwhile.
class ClipboardSettle final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    static constexpr int graceMs = 25;  // without any question by then, nobody is asking
    static constexpr int quietMs = 10;  // after the last question, before the key
    static constexpr int limitMs = 150;

    // Calls `settled` on the main thread once the clipboard is settled (at once without an X
    // display); `context` going away first cancels it.
    static void whenSettled(QObject *context, std::function<void()> settled);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    ClipboardSettle(QObject *context, std::function<void()> settled);
    ~ClipboardSettle() override;

    void check();
    void confirmOwner() const;

    std::function<void()> m_settled;
    QElapsedTimer m_clock;
    QTimer m_ticks;
    int m_questions = 0;
    qint64 m_lastQuestion = 0;
};
