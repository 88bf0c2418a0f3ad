#include "WindowState.h"

#include "AreaStates.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>

namespace {

// Counts the layout requests the application delivers.
class LayoutRequestCounter : public QObject
{
public:
    int count = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

// A text view lays its document out a piece at a time, on a timer, after each change of its
// width: the shown ones are laid out to their end now, so that their size and scroll bars are
// what the user sees once the view is still.
void finishTextLayouts()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *text = qobject_cast<QTextEdit *>(widget); text && text->isVisible())
            text->document()->documentLayout()->blockBoundingRect(text->document()->lastBlock());
    }
}

} // namespace

ShownState::~ShownState()
{
    while (!held.empty())
        held.pop_back();
}

void ShownState::adopt(ShownState &&other)
{
    windows += other.windows;
    if (other.part)
        part = other.part;
    if (other.sheet)
        sheet = other.sheet;
    if (other.again)
        again = std::move(other.again);
    for (std::shared_ptr<void> &object : other.held)
        held.push_back(std::move(object));
    other.held.clear();
}

void ShownState::onDone(std::function<void()> undo)
{
    held.push_back(std::shared_ptr<void>(nullptr, [undo = std::move(undo)](void *) { undo(); }));
}

QList<WindowState> WindowStates::all()
{
    QList<WindowState> states;
    for (const auto &area : {setupStates, pagesStates, settingsStates, helpStates, shellStates, surfacesStates,
                             shareStates})
        states += area();
    return states;
}

void WindowStates::settleLayouts()
{
    LayoutRequestCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    for (int round = 0; round < 50; ++round) {
        counter.count = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Pages replaced by a switch go now, not at some later turn of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        finishTextLayouts();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (counter.count == 0)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}

bool WindowStates::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool WindowStates::waitShown(QWidget *window)
{
    if (!window)
        return false;
    const bool shown = waitFor([window] {
        QWindow *handle = window->windowHandle();
        return window->isVisible() && handle && handle->isExposed();
    });
    settleLayouts();
    return shown;
}
