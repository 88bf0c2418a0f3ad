#include "Setup/WelcomeSheet.h"

#include "Setup/WelcomeReadyView.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QWindow>

WelcomeSheet::WelcomeSheet(HotkeyController &hotkeys, QWidget *parent)
    : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Wendlow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new WelcomeReadyView(hotkeys, [this] { accept(); }, this);
    layout->addWidget(m_view);
    fitToContent();
    if (QWidget *top = parent ? parent->window() : nullptr)
        top->installEventFilter(this);
}

void WelcomeSheet::presentOverItsWindow()
{
    QWidget *top = parentWidget() ? parentWidget()->window() : nullptr;
    QWindow *handle = top ? top->windowHandle() : nullptr;
    // The view appears before its window is mapped again, and the window may still count as
    // exposed from its last showing: the sheet is mapped after the window in either case.
    if (!handle || handle->isExposed()) {
        QMetaObject::invokeMethod(this, &WelcomeSheet::present, Qt::QueuedConnection);
        return;
    }
    m_awaited = handle;
    handle->installEventFilter(this);
}

bool WelcomeSheet::eventFilter(QObject *watched, QEvent *event)
{
    const bool fromItsWindow = parentWidget() && watched == parentWidget()->window();
    // The window under an open sheet never keeps the focus, whoever handed it over last.
    if (event->type() == QEvent::WindowActivate && isVisible() && fromItsWindow)
        QMetaObject::invokeMethod(this, &WelcomeSheet::bringToFront, Qt::QueuedConnection);
    // A sheet goes away with its window rather than float on its own; it is not finished, so
    // the next showing of the window brings a new one.
    if (event->type() == QEvent::Hide && !event->spontaneous() && isVisible() && fromItsWindow)
        reject();
    if (watched == m_awaited && event->type() == QEvent::Expose && m_awaited->isExposed()) {
        m_awaited->removeEventFilter(this);
        m_awaited = nullptr;
        // After the window has handled its own exposure.
        QMetaObject::invokeMethod(this, &WelcomeSheet::present, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void WelcomeSheet::present()
{
    // A window closed meanwhile takes its sheet with it.
    if (parentWidget() && !parentWidget()->window()->isVisible())
        return;
    open();
    bringToFront();
}

void WelcomeSheet::bringToFront()
{
    if (!isVisible())
        return;
    raise();
    activateWindow();
}

bool WelcomeSheet::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitToContent();
    return handled;
}

// A window's default size is at most two thirds of the screen's height, which the view can need
// more than.
void WelcomeSheet::fitToContent()
{
    QLayout *content = layout();
    if (!content)
        return;
    const int width = content->totalMinimumSize().width();
    const QSize wanted(width, content->totalHeightForWidth(width));
    if (size() != wanted || minimumSize() != wanted)
        setFixedSize(wanted);
}
