/*
 * Opens its own connection to the named X server, adds a master pointer and keyboard pair there,
 * and looks up the XTEST devices the server creates with that pair. Key and button calls inject
 * events through those devices, corePaste() uses the core XTEST call instead, and the grab takes
 * the new master keyboard. The sending methods end in a sync, so the server has processed the
 * requests by the time they return. The constructor can end without a display or devices, so
 * isReady() must be true before anything is sent.
 */
#include "TestInputDevice.h"

#include <QCoreApplication>
#include <QString>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstring>

TestInputDevice::TestInputDevice(const QByteArray &displayName)
{
    m_display = XOpenDisplay(displayName.constData());
    if (!m_display)
        return;
    // XI2 expects a client to announce the version it speaks before its other XI2 requests.
    int major = 2, minor = 2;
    XIQueryVersion(m_display, &major, &minor);
    // The process ID keeps the pairs of two test processes on one server apart. For process 4321
    // the server names the devices "wendlow-test-4321 pointer", "wendlow-test-4321 keyboard" and
    // the same two with " XTEST" before the last word, which is what the loop below matches.
    const QByteArray name = "wendlow-test-" + QByteArray::number(QCoreApplication::applicationPid());
    XIAddMasterInfo add{XIAddMaster, const_cast<char *>(name.constData()), True, True};
    XIChangeHierarchy(m_display, reinterpret_cast<XIAnyHierarchyChangeInfo *>(&add), 1);
    XSync(m_display, False);

    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(m_display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        const QByteArray device = devices[i].name;
        if (device == name + " pointer")
            m_master = devices[i].deviceid;
        else if (device == name + " keyboard")
            m_masterKeyboard = devices[i].deviceid;
        else if (device == name + " XTEST keyboard")
            m_keyboard = XOpenDevice(m_display, devices[i].deviceid);
        else if (device == name + " XTEST pointer")
            m_pointer = XOpenDevice(m_display, devices[i].deviceid);
    }
    XIFreeDeviceInfo(devices);
}

TestInputDevice::~TestInputDevice()
{
    if (!m_display)
        return;
    if (m_keyboard)
        XCloseDevice(m_display, static_cast<XDevice *>(m_keyboard));
    if (m_pointer)
        XCloseDevice(m_display, static_cast<XDevice *>(m_pointer));
    if (m_master >= 0) {
        // Naming the master pointer removes its paired keyboard too. XIFloating leaves any device
        // still attached without a master, so the two fields for a new master stay 0.
        XIRemoveMasterInfo remove{XIRemoveMaster, m_master, XIFloating, 0, 0};
        XIChangeHierarchy(m_display, reinterpret_cast<XIAnyHierarchyChangeInfo *>(&remove), 1);
    }
    XCloseDisplay(m_display);
}

void TestInputDevice::flush()
{
    XSync(m_display, False);
}

void TestInputDevice::press(unsigned key)
{
    XTestFakeDeviceKeyEvent(m_display, static_cast<XDevice *>(m_keyboard), key, True, nullptr, 0, CurrentTime);
    flush();
}

void TestInputDevice::release(unsigned key)
{
    XTestFakeDeviceKeyEvent(m_display, static_cast<XDevice *>(m_keyboard), key, False, nullptr, 0, CurrentTime);
    flush();
}

void TestInputDevice::tap(unsigned key)
{
    press(key);
    release(key);
}

void TestInputDevice::doubleTap(unsigned key)
{
    for (int i = 0; i < 2; ++i) {
        // Calling tap() twice would sync after each of the four events. Here the requests wait in
        // Xlib's buffer until the single flush.
        XTestFakeDeviceKeyEvent(m_display, static_cast<XDevice *>(m_keyboard), key, True, nullptr, 0, CurrentTime);
        XTestFakeDeviceKeyEvent(m_display, static_cast<XDevice *>(m_keyboard), key, False, nullptr, 0, CurrentTime);
    }
    flush();
}

void TestInputDevice::pressButton(unsigned button)
{
    XTestFakeDeviceButtonEvent(m_display, static_cast<XDevice *>(m_pointer), button, True, nullptr, 0, CurrentTime);
    flush();
}

void TestInputDevice::releaseButton(unsigned button)
{
    XTestFakeDeviceButtonEvent(m_display, static_cast<XDevice *>(m_pointer), button, False, nullptr, 0, CurrentTime);
    flush();
}

void TestInputDevice::corePaste()
{
    // No device is named, so these go to the core XTEST keyboard. Ctrl goes down first and up
    // last, so that V is typed with it held.
    XTestFakeKeyEvent(m_display, leftCtrl, True, CurrentTime);
    XTestFakeKeyEvent(m_display, letterV, True, CurrentTime);
    XTestFakeKeyEvent(m_display, letterV, False, CurrentTime);
    XTestFakeKeyEvent(m_display, leftCtrl, False, CurrentTime);
    flush();
}

bool TestInputDevice::grabKeyboard()
{
    // XIMaskLen gives the bytes needed for a mask up to the highest XI2 event. The zeroed array
    // leaves everything but key press and release unselected.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    XIEventMask mask{m_masterKeyboard, int(sizeof bits), bits};
    // Both modes are asynchronous, so the grab does not freeze event delivery. With owner events
    // off, the grabbed keyboard reports to this client by the mask alone.
    const Status status = XIGrabDevice(m_display, m_masterKeyboard, DefaultRootWindow(m_display), CurrentTime, None,
                                       XIGrabModeAsync, XIGrabModeAsync, False, &mask);
    XSync(m_display, False);
    return status == GrabSuccess;
}

void TestInputDevice::ungrabKeyboard()
{
    XIUngrabDevice(m_display, m_masterKeyboard, CurrentTime);
    XSync(m_display, False);
}
