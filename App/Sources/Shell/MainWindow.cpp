#include "Shell/MainWindow.h"

#include "Defaults.h"
#include "Shell/AppActions.h"
#include "Shell/DockIcon.h"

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
    return {std::min(available.width() - 40, 760), std::min(available.height() - 40, 1000)};
}

void MainWindow::show(std::optional<WendlowMainView::Page> page)
{
    if (page)
        WendlowMainView::select(*page);
    if (!m_window)
        build();
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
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
        const QRect available = screen->availableGeometry();
        const auto saved = Defaults::shared().data(frameKey);
        if (!saved || !window->restoreGeometry(*saved)) {
            // The first size is for the content; the menu bar sits above it.
            const QSize content = firstSize(available);
            const int menuHeight = window->menuBar() ? window->menuBar()->sizeHint().height() : 0;
            window->resize(content.width(), content.height() + menuHeight);
            window->move(available.center() - window->rect().center());
        }
    }
    m_window = window;
}
