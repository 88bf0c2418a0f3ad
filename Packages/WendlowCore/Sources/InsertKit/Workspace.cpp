/*
 * Creates the one workspace of the process on first use and recognises this process among
 * applications by its process id.
 */
#include "Workspace.h"

#include "X11Workspace.h"

#include <unistd.h>

Workspace &Workspace::shared()
{
    static Workspace *workspace = new X11Workspace;  // lives for the whole process
    return *workspace;
}

qint64 Workspace::ownProcessId()
{
    return qint64(::getpid());
}

bool Workspace::isOwn(const RunningApplication &application)
{
    return application.processId == ownProcessId();
}
