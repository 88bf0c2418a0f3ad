#include "Setup/SetupWindow.h"

#include "Defaults.h"
#include "Pages/PageTitle.h"
#include "Pages/WendlowMainView.h"
#include "Setup/WelcomeReadyView.h"
#include "Shell/OpenAtLogin.h"
#include "Shell/AppActions.h"

#include <QCloseEvent>
#include <QLayout>
#include <QPushButton>
#include <QWidget>

namespace {

bool showingReady = false;

// Tells its owner when the user closes it, however that happens.
class ClosingWindow : public QWidget
{
public:
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QWidget::closeEvent(event);
        if (onClose)
            onClose();
    }
};

} // namespace

SetupWindow::SetupWindow(Permissions &permissions, HotkeyController &hotkeys, DictationSession &session,
                         std::function<void()> onFinish, QObject *parent)
    : QObject(parent), m_permissions(permissions), m_hotkeys(hotkeys), m_session(session),
      m_onFinish(std::move(onFinish))
{
}

SetupWindow::~SetupWindow()
{
    delete m_window;
    delete m_ready;
}

bool SetupWindow::isShowingReady()
{
    return showingReady;
}

void SetupWindow::show()
{
    if (!m_window) {
        auto *window = new QWidget;
        window->setWindowTitle(QStringLiteral("Set Up Wendlow"));
        window->setMinimumSize(560, 420);
        PageTitle::standIn(window, QStringLiteral("Set Up Wendlow"));
        auto *finish = new QPushButton(QStringLiteral("Finish"), window);
        finish->setDefault(true);
        window->layout()->addWidget(finish);
        connect(finish, &QPushButton::clicked, this, &SetupWindow::finishSetup);
        WindowShortcuts::install(window);
        m_window = window;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SetupWindow::finishSetup()
{
    Defaults::shared().setBool(setupCompleteKey, true);
    OpenAtLogin::applyDefaultOnce();
    if (m_window)
        m_window->hide();
    if (m_onFinish)
        m_onFinish();
    if (m_ready)
        return;
    auto *window = new ClosingWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Wendlow"));
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(new WelcomeReadyView(m_hotkeys, [window] { window->close(); }, window));
    window->onClose = [this] { readyClosed(); };
    WindowShortcuts::install(window);
    m_ready = window;
    showingReady = true;
    window->show();
    window->raise();
    window->activateWindow();
}

void SetupWindow::readyClosed()
{
    if (!showingReady)
        return;
    showingReady = false;
    Defaults::shared().setBool(WendlowMainView::welcomeShownKey, true);
    if (onReadyClosed)
        onReadyClosed();
}
