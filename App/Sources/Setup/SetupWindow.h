#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DictationSession;
class HotkeyController;
class Permissions;
#include <QWidget>

// The first-run setup window. For now it has one step with a Finish button: finishing stores
// "setupComplete", switches opening at login on once, runs onFinish and shows the welcome step
// in a window of its own until that window closes.
class SetupWindow : public QObject
{
    Q_OBJECT

public:
    static inline const QString setupCompleteKey = QStringLiteral("setupComplete");

    SetupWindow(Permissions &permissions, HotkeyController &hotkeys, DictationSession &session,
                std::function<void()> onFinish, QObject *parent = nullptr);
    ~SetupWindow() override;

    // Run when the welcome window that follows setup closes.
    std::function<void()> onReadyClosed;

    static bool isShowingReady();

    void show();
    void finishSetup();

    QWidget *window() const { return m_window; }
    QWidget *readyWindow() const { return m_ready; }

private:
    void readyClosed();

    Permissions &m_permissions;
    HotkeyController &m_hotkeys;
    DictationSession &m_session;
    std::function<void()> m_onFinish;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_ready;
};
