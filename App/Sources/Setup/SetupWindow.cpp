/*
 * Carries a first run from the setup steps to the ready window. show() builds a SetupView with a
 * finish callback, and present() puts it in a fresh top-level window. At the last step the
 * callback either goes on to finishSetup(), which calls present() again with the ready content, or
 * closes the window. Callbacks hold a QPointer to the controller, since a replaced window awaiting
 * its deferred deletion can outlive it.
 */
#include "Setup/SetupWindow.h"

#include "Services/AppActions.h"
#include "Services/OpenAtLogin.h"
#include "Services/Permissions.h"
#include "Services/SharedSettings.h"
#include "Setup/SetupView.h"
#include "Setup/WelcomeReadyView.h"
#include "Store/Defaults.h"
#include "TextKit/SetupPlan.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Kept outside the controller because isShowingReady() is static and the ready window clears it
// even when the controller is gone.
bool showingReady = false;

// A window of ours that tells its owner, once, that it is closing, however that happens.
class ClosingWindow : public QWidget
{
public:
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QWidget::closeEvent(event);
        // The callback is taken out before it runs, so a second close, such as present() closing
        // an already closed window, finds it empty and reports nothing.
        if (auto closing = std::exchange(onClose, {}))
            closing();
    }
};

} // namespace

SetupWindow::SetupWindow(Permissions &permissions, HotkeyController &hotkeys, SpeechModelDownloads &downloads,
                         std::function<void()> onFinish, QObject *parent)
    : QObject(parent), m_permissions(permissions), m_hotkeys(hotkeys), m_downloads(downloads),
      m_onFinish(std::move(onFinish))
{
}

SetupWindow::~SetupWindow()
{
    // The window has no Qt parent, so it is deleted here; if it is already gone, the QPointer is
    // null and delete does nothing.
    delete m_window;
}

bool SetupWindow::isShowingReady()
{
    return showingReady;
}

QString SetupWindow::windowTitle()
{
    return QStringLiteral("Set Up Wendlow");
}

QString SetupWindow::readyTitle()
{
    return QStringLiteral("Wendlow");
}

QSize SetupWindow::setupSize(const QSize &available)
{
    // With 1280 × 600 available this gives 720 × 560: the width is capped, the height follows the
    // screen.
    return {qMin(720, available.width() - 40), qMin(660, available.height() - 40)};
}

void SetupWindow::show()
{
    const bool setupComplete = Defaults::shared().boolValue(SharedSettings::setupCompleteKey).value_or(false);
    const bool granted = m_permissions.microphone() == Permissions::Microphone::granted && m_permissions.accessibility();
    const SetupPlan plan = SetupPlan::make(setupComplete, granted);
    QPointer<SetupWindow> self(this);
    auto *view = new SetupView(m_permissions, m_downloads, plan, [self, plan] {
        if (!self)
            return;
        // Without a ready window to follow, this callback leaves setupComplete and opening at
        // login alone; it closes the window and reports.
        if (plan.endsWithReady()) {
            self->finishSetup();
            return;
        }
        if (self->m_window)
            self->m_window->close();
        if (self->m_onFinish)
            self->m_onFinish();
    });
    present(view, windowTitle(), QSize(720, 660), false);
}

void SetupWindow::finishSetup()
{
    Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
    OpenAtLogin::applyDefaultOnce();
    if (m_onFinish)
        m_onFinish();
    QPointer<SetupWindow> self(this);
    auto *view = new WelcomeReadyView(m_hotkeys, [self] {
        if (self && self->m_window)
            self->m_window->close();
    });
    showingReady = true;
    present(view, readyTitle(), std::nullopt, true);
}

// Replacing an open ready window closes it first, so its onClose runs before the new window
// exists.
void SetupWindow::present(QWidget *content, const QString &title, std::optional<QSize> size, bool ready)
{
    if (m_window) {
        // Closed windows stay until they are replaced; closing one again is harmless.
        m_window->close();
        // Deleted later, because the call can come from a click on the old window's own button, by
        // way of SetupView's finish callback.
        m_window->deleteLater();
    }
    auto *window = new ClosingWindow;
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    if (ready) {
        // The size of its content and no other: a window of its own, minimised like any other,
        // with nothing to maximise.
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        QPointer<SetupWindow> self(this);
        window->onClose = [self] {
            // Even without its controller, a closed ready window counts as seen.
            showingReady = false;
            Defaults::shared().setBool(SharedSettings::welcomeShownKey, true);
            if (self)
                self->readyClosed();
        };
    }
    WindowShortcuts::install(window);
    m_window = window;
    if (size) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            window->resize(setupSize(screen->availableGeometry().size()).boundedTo(*size));
    } else {
        window->adjustSize();
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The size has to be settled by now. A 720 × 660 window on a free area of 1920 × 1040 at
        // the origin lands at 600, 190.
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void SetupWindow::readyClosed()
{
    if (onReadyClosed)
        onReadyClosed();
}
