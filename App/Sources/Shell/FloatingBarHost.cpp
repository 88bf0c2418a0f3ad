/*
 * Hands the session's phase and starter to the view at construction and on each change signal; the
 * view's new size comes back, fixes this widget's size and goes on to the caller.
 */
#include "Shell/FloatingBarHost.h"

#include "Session/DictationSession.h"
#include "Shell/FloatingBarView.h"

FloatingBarHost::FloatingBarHost(DictationSession &session, std::function<void()> toggle, std::function<void()> cancel,
                                 std::function<void(const QSize &)> sizeChanged, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_view = new FloatingBarView(std::move(toggle), std::move(cancel), this);
    connect(m_view, &FloatingBarView::sizeChanged, this, [this, sizeChanged = std::move(sizeChanged)](const QSize &size) {
        setFixedSize(size);
        if (sizeChanged)
            sizeChanged(size);
    });
    // The view settled its first size in its own constructor, before the connection above existed.
    setFixedSize(m_view->sizeHint());
    follow();
    connect(&m_session, &DictationSession::changed, this, &FloatingBarHost::follow);
}

void FloatingBarHost::follow()
{
    m_view->setState(m_session.phase(), m_session.startedBy() == DictationSession::StartedBy::holdToTalk);
}
