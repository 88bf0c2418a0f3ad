/*
 * Sets a widget up as a floating window outside the window manager's control, and cuts it to its
 * shape where no compositing manager blends translucent pixels.
 */
#include "Surfaces/FloatingPanel.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace FloatingPanel {

void configure(QWidget *panel, bool passMouseThrough)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint;
    if (passMouseThrough)
        flags |= Qt::WindowTransparentForInput;
    // Changing the flags hides a widget that is already on screen, so this belongs before show().
    panel->setWindowFlags(flags);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    panel->setFocusPolicy(Qt::NoFocus);
    if (passMouseThrough)
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool hasCompositor()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return true; // not on X11: nothing to mask
    // A compositing manager owns the selection named after its screen, _NET_WM_CM_S0 for screen 0,
    // so having an owner means that one is running.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, selection) != None;
}

void applyShape(QWidget *panel, const QPainterPath &shape)
{
    if (hasCompositor()) {
        // Takes off a mask set while no compositing manager ran, which would go on cutting the
        // window.
        panel->clearMask();
        return;
    }
    panel->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace FloatingPanel
