#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DictationSession;
#include <QScreen>

// The floating Dictate button's controller: shown when its setting is on (the default) and
// setup is complete. Its click runs the toggle it was built with.
class FloatingButton : public QObject
{
    Q_OBJECT

public:
    static inline const QString enabledKey = QStringLiteral("floatingButton");
    static inline const QString offsetKey = QStringLiteral("floatingButtonOffset");

    FloatingButton(DictationSession &session, std::function<void()> toggle, QObject *parent = nullptr);

    static bool isEnabled();
    // Shows or hides the button by isEnabled().
    void refresh();
    void toggle() const;

    QScreen *screen() const { return m_screen; }

private:
    DictationSession &m_session;
    std::function<void()> m_toggle;
    QPointer<QScreen> m_screen;
};
