#pragma once

#include "FocusSource.h"

#include <QFuture>
#include <QObject>

#include <memory>

// The one object that follows keyboard focus across applications from launch on. Readings are
// taken away from the main thread, so asking never blocks it; each bus call waits 250 ms at most.
class FocusTracker : public QObject
{
    Q_OBJECT

public:
    static FocusTracker &shared();

    // Starts following focus; called once at launch (later calls do nothing).
    void start();

    // The element that has focus in the application in front; finishes on the main thread.
    QFuture<FocusedElement> focusedElement();

    // Replaces the source of readings (tests).
    void setSource(std::unique_ptr<FocusSource> source);

private:
    FocusTracker();

    std::unique_ptr<FocusSource> m_source;
    bool m_started = false;
};
