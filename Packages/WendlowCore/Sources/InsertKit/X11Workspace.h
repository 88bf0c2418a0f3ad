/*
 * Implements Workspace on an X connection watched by a socket notifier, so that switches of the
 * active window arrive through Qt's event loop.
 */
#pragma once

#include "Workspace.h"

class QSocketNotifier;

// The workspace over EWMH: _NET_ACTIVE_WINDOW and _NET_WM_PID on a connection of its own.
class X11Workspace final : public Workspace
{
    Q_OBJECT

public:
    X11Workspace();
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmost() override;
    void activate(const RunningApplication &application) override;
    bool isTerminated(const RunningApplication &application) override;

private:
    void readEvents();
    void readQueuedEventsLater();
    std::optional<RunningApplication> applicationOf(unsigned long window);
    unsigned long windowOfProcess(qint64 processId);
    bool exists(unsigned long window);

    struct Connection;
    // Owned here. Null when no display could be opened; the private helpers rely on it being set.
    Connection *m_x = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};
