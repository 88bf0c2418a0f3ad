#pragma once

#include "Shell/WendlowMainView.h"
#include "Surfaces/MainPages.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <optional>

#include <QMainWindow>

class AppActions;
class QScreen;

// The application's one main window around the main view. Built on the first show() and kept
// for the life of the process: closing only hides it, and the next show() brings back the same
// window with the same state. Its frame is saved under "WendlowMainWindow" as the user moves
// or resizes it and restored on the next launch.
class MainWindow : public QObject
{
    Q_OBJECT

public:
    static inline const QString frameKey = QStringLiteral("WendlowMainWindow");

    MainWindow(WendlowMainView::Environment environment, const AppActions *actions, QObject *parent = nullptr);
    ~MainWindow() override;

    // Brings the window to the front on that page, or on the last page when none is given.
    void show(std::optional<MainPages::Page> page = std::nullopt);

    QMainWindow *window() const { return m_window; }
    WendlowMainView *view() const { return m_view; }

    // The first content size in a space with nothing saved: 40 points inside it, at most
    // 760 × 1000 (see MainWindowPlacement for the whole frame).
    static QSize firstSize(const QRect &available);

private:
    void build();
    void placeFirst(QMainWindow *window, QScreen *screen);

    WendlowMainView::Environment m_environment;
    const AppActions *m_actions;
    QPointer<QMainWindow> m_window;
    QPointer<WendlowMainView> m_view;
};
