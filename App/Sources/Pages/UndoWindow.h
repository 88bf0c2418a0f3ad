#pragma once

#include <QtGlobal>

#include <functional>

// The 10 seconds in which a deleted dictation can be brought back, as a plain value: it is
// told the time and has no timer of its own. Its clock counts the time the computer sleeps, so
// a window opened before a suspend is over once the computer wakes after it.
class UndoWindow
{
public:
    static constexpr qint64 lengthMs = 10000;

    explicit UndoWindow(qint64 openedAtMs) : m_openedAt(openedAtMs) {}

    bool isOver(qint64 nowMs) const { return nowMs - m_openedAt >= lengthMs; }
    qint64 remainingMs(qint64 nowMs) const { return qMax<qint64>(0, lengthMs - (nowMs - m_openedAt)); }

    // Milliseconds since the computer started, asleep or not (CLOCK_BOOTTIME).
    static qint64 clockMs();
    // Replaces the clock (an empty function restores it).
    static void setClockForTesting(std::function<qint64()> clock);

private:
    qint64 m_openedAt;
};
