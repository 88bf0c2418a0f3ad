#pragma once

#include <QSize>
#include <QWidget>

#include <functional>

class DictationSession;
class FloatingBarView;

// The floating button's content: one FloatingBarView that follows the dictation session's
// phase and how the running dictation was started, and passes its width on.
class FloatingBarHost : public QWidget
{
    Q_OBJECT

public:
    FloatingBarHost(DictationSession &session, std::function<void()> toggle, std::function<void()> cancel,
                    std::function<void(const QSize &)> sizeChanged, QWidget *parent = nullptr);

    FloatingBarView *view() const { return m_view; }

private:
    void follow();

    DictationSession &m_session;
    FloatingBarView *m_view = nullptr;
};
