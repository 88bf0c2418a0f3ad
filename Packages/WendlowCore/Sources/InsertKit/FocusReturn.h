#pragma once

#include "RunningApplication.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>

#include <optional>

class Workspace;

// Remembers the last other application that became active and, just before text is typed,
// brings it back to the front when this application is in front.
class FocusReturn : public QObject
{
    Q_OBJECT

public:
    static FocusReturn &shared();

    // Remembers the application in front when it is another one and follows activations.
    void start();

    // Finishes when focus is back, or at once when nothing has to be done; never fails.
    QFuture<void> returnFocusIfNeeded();

    std::optional<RunningApplication> lastExternalApp() const { return m_lastExternalApp; }

    // A focus return on another workspace (tests).
    explicit FocusReturn(Workspace *workspace);

private:
    void remember(const RunningApplication &application);

    Workspace *m_workspace;
    std::optional<RunningApplication> m_lastExternalApp;
    QMetaObject::Connection m_observer;
};
