/*
 * Opens a short-lived connection, gives up at once if it has no XInput opcode, and otherwise
 * answers by the XTEST query and the connection's own error state.
 */
#include "InputAccess.h"

#include "X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace InputAccess {

bool isGranted(const QByteArray &displayName)
{
    X11Connection connection(displayName);
    if (!connection.xinputOpcode())
        return false;
    int xtestEvent = 0, xtestError = 0, xtestMajor = 0, xtestMinor = 0;
    return XTestQueryExtension(connection.display(), &xtestEvent, &xtestError, &xtestMajor, &xtestMinor)
        && !connection.hasFailed();
}

} // namespace InputAccess
