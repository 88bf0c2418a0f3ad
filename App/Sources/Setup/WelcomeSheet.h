#pragma once

#include <QDialog>
#include <QPointer>

class HotkeyController;
class QWindow;
class WelcomeReadyView;

// The welcome step as the main window's sheet: window-modal and transient for that window, opened
// only once the window is on screen (a sheet mapped before its window ends up under it), then
// raised with the focus, which it takes back whenever its window is activated. It closes when its
// window is closed. Its height is always its content's height for its width, so no line of the
// view is ever cut. Pressing "Start Using Wendlow" closes and deletes it.
class WelcomeSheet : public QDialog
{
    Q_OBJECT

public:
    // `parent` is any widget of the main window.
    WelcomeSheet(HotkeyController &hotkeys, QWidget *parent);

    WelcomeReadyView *view() const { return m_view; }

    // Opens the sheet as soon as its window is exposed, at once when it already is.
    void presentOverItsWindow();
    // Raises the open sheet above its window and gives it the focus.
    void bringToFront();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void present();
    void fitToContent();

    WelcomeReadyView *m_view;
    QPointer<QWindow> m_awaited;
};
