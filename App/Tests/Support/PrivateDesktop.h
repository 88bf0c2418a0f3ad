#pragma once

#include "DesktopWindows.h"
#include "PrivateXServer.h"

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>

#include <memory>

// A desktop of the test's own: an Xvfb of one screen of the size given, with openbox managing
// it, and panels along its edges as a desktop's bars are: dock windows with struts, which the
// window manager leaves out of the work area it publishes. No other test's windows, pointer or
// focus reach it.
class PrivateDesktop
{
public:
    explicit PrivateDesktop(QSize screen);
    ~PrivateDesktop();

    // The server and the window manager are up; false when either did not come.
    bool start();
    // A dock window across the top or bottom edge, `thickness` pixels tall; returns once the
    // published work area leaves it out.
    bool addPanel(Qt::Edge edge, int thickness);

    // A plain window of another program, mapped and given the focus; 0 when it did not get it.
    unsigned long openWindow();

    QByteArray displayName() const { return m_server.displayName(); }
    // The environment with this desktop's display.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    const DesktopWindows &windows() const { return *m_windows; }

private:
    bool waitForWindowManagerReady();

    QSize m_size;
    PrivateXServer m_server;
    QProcess m_windowManager;
    std::unique_ptr<DesktopWindows> m_windows;
    QList<unsigned long> m_ownWindows;
};
