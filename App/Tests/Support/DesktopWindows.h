#pragma once

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

#include <optional>

typedef struct _XDisplay Display;

// What a window's frame offers: what the window asks of the window manager (its first window
// type, without "_NET_WM_WINDOW_TYPE_", in lower case; minimise and maximise buttons by its
// _MOTIF_WM_HINTS; one size when WM_NORMAL_HINTS give the same least and greatest size) and
// what the manager then allows (_NET_WM_ALLOWED_ACTIONS). Minimising is left out of the
// latter: openbox allows it for every dialog, whatever the dialog asks.
struct FrameOffers
{
    QByteArray type;
    bool minimiseButton = true;
    bool maximiseButton = true;
    bool oneSize = false;
    bool maximiseAllowed = true;
    bool resizeAllowed = true;

    bool operator==(const FrameOffers &) const = default;

    // A sheet or a confirmation of one size: a dialog with neither a minimise nor a maximise
    // button, which nobody can maximise or resize.
    static FrameOffers fixedDialog() { return {"dialog", false, false, true, false, false}; }
    // A window of its own, of one size: a minimise button and no maximise button.
    static FrameOffers fixedWindow() { return {"normal", true, false, true, false, false}; }
};

namespace QTest {
char *toString(const FrameOffers &offers);
}

// What the window manager of an X display publishes about its windows (EWMH root and client
// properties), read over a connection of its own, so that the readings never wait on the
// test's own Qt connection.
class DesktopWindows
{
public:
    // The display named, or $DISPLAY when none is given.
    explicit DesktopWindows(const QByteArray &displayName = {});
    ~DesktopWindows();
    DesktopWindows(const DesktopWindows &) = delete;
    DesktopWindows &operator=(const DesktopWindows &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    Display *display() const { return m_display; }

    // _NET_SUPPORTING_WM_CHECK is on the root window.
    bool hasWindowManager() const;
    // _NET_CLIENT_LIST_STACKING, bottom to top.
    QList<unsigned long> stacking() const;
    // The managed windows of a process (_NET_WM_PID), in stacking order.
    QList<unsigned long> clientsOf(qint64 pid) const;
    // _NET_ACTIVE_WINDOW; 0 when none.
    unsigned long activeWindow() const;
    // WM_TRANSIENT_FOR; 0 when the window is transient for none.
    unsigned long transientFor(unsigned long window) const;
    QString title(unsigned long window) const;
    // The work area of the current desktop (_NET_WORKAREA), none before the manager publishes it.
    std::optional<QRect> workArea() const;
    // The root window's size.
    QRect screen() const;
    // _NET_FRAME_EXTENTS: left, top, right and bottom.
    std::optional<QMargins> frameExtents(unsigned long window) const;
    // The window's own area in root coordinates.
    QRect clientGeometry(unsigned long window) const;
    // The area with the manager's frame around it (title bar and borders).
    std::optional<QRect> frame(unsigned long window) const;
    // None until the manager has published the window's allowed actions.
    std::optional<FrameOffers> frameOffers(unsigned long window) const;

private:
    QList<QByteArray> atomNames(unsigned long window, const char *property) const;
    QList<unsigned long> cardinals(unsigned long window, const char *property, unsigned long type) const;

    Display *m_display = nullptr;
};
