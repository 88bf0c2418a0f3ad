#pragma once

#include "RunningApplication.h"

#include <QObject>

#include <optional>

// The window system's view of applications: which one is in front, activating one, and
// whether one has ended. The shared one talks to the X server.
class Workspace : public QObject
{
    Q_OBJECT

public:
    static Workspace &shared();

    virtual std::optional<RunningApplication> frontmost() = 0;
    virtual void activate(const RunningApplication &application) = 0;
    virtual bool isTerminated(const RunningApplication &application) = 0;

    static qint64 ownProcessId();
    static bool isOwn(const RunningApplication &application);

Q_SIGNALS:
    // Another window became active (also when it belongs to this process).
    void applicationActivated(const RunningApplication &application);
};
