#include "InputAccess.h"

#include "X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace InputAccess {

bool isGranted(const QByteArray &displayName)
{
    X11Connection connection(displayName);
    if (!connection.isOpen())
        return false;
    Display *display = connection.display();
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return false;
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || connection.hasFailed())
        return false;
    if (major < 2 || (major == 2 && minor < 2))
        return false;
    int xtestEvent = 0, xtestError = 0, xtestMajor = 0, xtestMinor = 0;
    return XTestQueryExtension(display, &xtestEvent, &xtestError, &xtestMajor, &xtestMinor)
        && !connection.hasFailed();
}

} // namespace InputAccess
