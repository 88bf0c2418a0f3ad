#pragma once

#include "DictationSessionControl.h"
#include "EventTap.h"
#include "Hotkey.h"
#include "HotkeyAction.h"
#include "HotkeyEngine.h"
#include "HotkeyMode.h"
#include "HotkeyRecorder.h"
#include "HotkeyRecordingGate.h"
#include "ScreenLock.h"
#include "SessionPhase.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Connects the global hotkey to the dictation session: owns the listener, the engine and the
// recorder, keeps the chosen hotkey and mode in the user defaults, turns input events into a
// start, stop or cancel, and records a new hotkey for the Settings page. Main thread only.
class HotkeyController : public QObject
{
    Q_OBJECT

public:
    // Makes a listener with the given handler; tests point it at a display of their own.
    using TapFactory = std::function<std::unique_ptr<EventTap>(EventTap::Handler handler)>;

    static inline const QString hotkeyKey = QStringLiteral("hotkey");
    static inline const QString hotkeyModeKey = QStringLiteral("hotkeyMode");

    explicit HotkeyController(DictationSessionControl &session, TapFactory makeTap = {},
                              QObject *parent = nullptr);
    ~HotkeyController() override;

    // The stored hotkey and mode, with their defaults; nothing is written back.
    static std::pair<Hotkey, HotkeyMode> savedHotkey();
    static SessionPhase sessionPhase(DictationSessionControl::Phase phase);

    void syncTap(bool accessibilityGranted);
    void receive(const InputEvent &event, double time);
    void perform(HotkeyAction action, const QString &source);
    void recordNewHotkey();
    // While the reading says the screen is locked, the hotkey starts nothing. None (the default):
    // the hotkey always starts.
    void setScreenLock(ScreenLock *lock) { m_screenLock = lock; }

    Hotkey hotkey() const { return m_engine.hotkey(); }
    void setHotkey(const Hotkey &hotkey);
    HotkeyMode mode() const { return m_engine.mode(); }
    void setMode(HotkeyMode mode);

    bool isRecording() const { return m_isRecording; }
    bool recordingNeedsAccessibility() const { return m_recordingNeedsAccessibility; }
    // The warning about the hotkey last set, when it is a typing key or an everyday shortcut.
    std::optional<QString> shortcutWarning() const { return m_shortcutWarning; }
    bool hasFired() const { return m_hasFired; }
    bool tapIsRunning() const { return m_tap && m_tap->isRunning(); }

    std::function<void()> onChange;

Q_SIGNALS:
    // Any of the observed values (hotkey, mode, the four flags) may have changed.
    void changed();

private:
    void setRecording(bool recording);
    void setRecordingNeedsAccessibility(bool needed);
    void save();
    void notifyChange();
    // Starts the dictation the hotkey asked for, unless the screen is locked.
    void startUnlessLocked();

    bool m_isRecording = false;
    bool m_recordingNeedsAccessibility = false;
    std::optional<QString> m_shortcutWarning;
    bool m_hasFired = false;
    HotkeyEngine m_engine;
    HotkeyRecorder m_recorder;
    std::unique_ptr<EventTap> m_tap;
    DictationSessionControl &m_session;
    TapFactory m_makeTap;
    QPointer<ScreenLock> m_screenLock;
    bool m_checkingLock = false;
};
