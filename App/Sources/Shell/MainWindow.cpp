#include "Shell/MainWindow.h"

#include "Services/AppActions.h"
#include "Services/DockIcon.h"
#include "Services/X11WindowState.h"
#include "Setup/WelcomeSheet.h"
#include "Shell/MainWindowPlacement.h"
#include "Store/Defaults.h"
#include "Surfaces/MainPages.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace {

// Saves its frame a moment after each move or resize, and when it is hidden; gives itself the
// taskbar states of the switch whenever it is shown.
class MainWindowFrame : public QMainWindow
{
public:
    MainWindowFrame()
    {
        m_save.setSingleShot(true);
        m_save.setInterval(400);
        QObject::connect(&m_save, &QTimer::timeout, this, [this] { saveFrame(); });
        QObject::connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
            if (key == DockIcon::defaultsKey)
                DockIcon::apply(this);
        });
    }

    void saveFrame() { Defaults::shared().setData(MainWindow::frameKey, saveGeometry()); }

protected:
    void moveEvent(QMoveEvent *event) override
    {
        QMainWindow::moveEvent(event);
        if (isVisible())
            m_save.start();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QMainWindow::resizeEvent(event);
        if (isVisible())
            m_save.start();
    }
    void hideEvent(QHideEvent *event) override
    {
        m_save.stop();
        saveFrame();
        QMainWindow::hideEvent(event);
    }
    void showEvent(QShowEvent *event) override
    {
        QMainWindow::showEvent(event);
        QTimer::singleShot(0, this, [this] { DockIcon::apply(this); });
    }

private:
    QTimer m_save;
};

} // namespace

MainWindow::MainWindow(WendlowMainView::Environment environment, const AppActions *actions, QObject *parent)
    : QObject(parent), m_environment(environment), m_actions(actions)
{
}

MainWindow::~MainWindow()
{
    delete m_window;
}

QSize MainWindow::firstSize(const QRect &available)
{
    return MainWindowPlacement::firstContentSize(available.size());
}

void MainWindow::show(std::optional<MainPages::Page> page)
{
    if (page)
        MainPages::select(*page);
    if (!m_window)
        build();
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    // An open sheet stays in front of its window and takes the focus in its place.
    WelcomeSheet *sheet = m_view->welcomeSheet();
    if (sheet && sheet->isVisible())
        sheet->bringToFront();
    else
        m_window->activateWindow();
}

void MainWindow::build()
{
    auto *window = new MainWindowFrame;
    window->setWindowTitle(QStringLiteral("Wendlow"));
    window->setObjectName(QStringLiteral("WendlowMainWindow"));
    m_view = new WendlowMainView(m_environment, window);
    window->setCentralWidget(m_view);
    if (m_actions) {
        window->setMenuBar(m_actions->makeMenuBar(window));
        m_actions->installOn(window);
    }
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const auto saved = Defaults::shared().data(frameKey);
        if (!saved || !window->restoreGeometry(*saved))
            placeFirst(window, screen);
    }
    m_window = window;
}

void MainWindow::placeFirst(QMainWindow *window, QScreen *screen)
{
    // On X11 the available geometry is the screen's part of the work area the window manager
    // publishes (_NET_WORKAREA), which leaves the panels out. The window exists, unmapped, so
    // that the manager can say how large a frame it will put around it.
    window->winId();
    const QMargins extents = X11WindowState::frameExtents(window).value_or(QMargins());
    const int menuHeight = window->menuBar() ? window->menuBar()->sizeHint().height() : 0;
    const auto placement = MainWindowPlacement::first(screen->availableGeometry(), extents, menuHeight,
                                                      m_view->minimumSizeHint());
    // The window's own area: the manager puts its frame around it (static gravity).
    window->setGeometry(placement.client);
}
