#pragma once

#include <QtGlobal>

// The 10 seconds in which a deleted dictation can be brought back, as a plain value: it is
// told the time and has no timer of its own. The time is the time the computer is awake
// (Clock::monotonicMs, which stands still while it sleeps): the window is the time the user
// can see the Undo and use it, so a suspend neither ends it nor leaves an Undo that no longer
// works; after a wake the rest of the window follows.
class UndoWindow
{
public:
    static constexpr qint64 lengthMs = 10000;

    explicit UndoWindow(qint64 openedAtMs) : m_openedAt(openedAtMs) {}

    bool isOver(qint64 nowMs) const { return nowMs - m_openedAt >= lengthMs; }
    qint64 remainingMs(qint64 nowMs) const { return qMax<qint64>(0, lengthMs - (nowMs - m_openedAt)); }

private:
    qint64 m_openedAt;
};
