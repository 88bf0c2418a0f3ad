#pragma once

#include <QByteArray>

#include <optional>

struct _XDisplay;

// A connection of our own to an X server, apart from the one the toolkit uses. When the server
// goes away, Xlib would end the whole process; a connection opened here only marks itself lost
// (hasFailed), and the owner closes it. One connection is used by one thread at a time.
class X11Connection
{
public:
    // An empty name means $DISPLAY.
    explicit X11Connection(const QByteArray &displayName);
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    bool hasFailed() const { return m_failed; }
    _XDisplay *display() const { return m_display; }
    int fileDescriptor() const;
    // The major opcode of XInput when the server offers version 2.2 or later (raw events that
    // reach the root window while another client grabs), else none.
    std::optional<int> xinputOpcode() const;

private:
    static int ioError(_XDisplay *display);
    static void ioErrorExit(_XDisplay *display, void *connection);

    _XDisplay *m_display = nullptr;
    bool m_failed = false;
};
