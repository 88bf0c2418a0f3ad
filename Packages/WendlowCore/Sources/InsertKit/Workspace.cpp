#include "Workspace.h"

#include "X11Workspace.h"

#include <unistd.h>

namespace {
Workspace *sharedWorkspace = nullptr;
}

Workspace &Workspace::shared()
{
    if (!sharedWorkspace)
        sharedWorkspace = new X11Workspace;  // lives for the whole process
    return *sharedWorkspace;
}

void Workspace::setShared(Workspace *workspace)
{
    sharedWorkspace = workspace;
}

qint64 Workspace::ownProcessId()
{
    return qint64(::getpid());
}

bool Workspace::isOwn(const RunningApplication &application)
{
    return application.processId == ownProcessId();
}
