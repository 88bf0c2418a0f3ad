/*
 * Connects the event tap to the dictation session. While a new hotkey is being recorded, receive()
 * feeds events to the recorder; otherwise it feeds the engine, and perform() carries out the
 * action that the engine returns. A changed hotkey or mode goes to the engine, is saved in
 * Defaults and is then announced; both are read back when the controller is built. syncTap()
 * creates and drops the tap, and calling it again replaces one that has stopped. A start by hotkey
 * may wait for the answer about the screen lock.
 */
#include "HotkeyController.h"

#include "ScreenLock.h"
#include "Store/Defaults.h"
#include "Utils/Log.h"

#include <QFutureWatcher>
#include <QPointer>

namespace {

HotkeyEngine savedEngine()
{
    const auto [hotkey, mode] = HotkeyController::savedHotkey();
    return HotkeyEngine(hotkey, mode);
}

} // namespace

HotkeyController::HotkeyController(DictationSessionControl &session, TapFactory makeTap, QObject *parent)
    : QObject(parent)
    , m_engine(savedEngine())
    , m_session(session)
    , m_makeTap(std::move(makeTap))
{
    // syncTap() calls the factory without a check, so an empty one is replaced here by one that
    // makes a real EventTap.
    if (!m_makeTap)
        m_makeTap = [](EventTap::Handler handler) { return std::make_unique<EventTap>(std::move(handler)); };
}

HotkeyController::~HotkeyController() = default;

// The hotkey and the mode fall back separately, so an unreadable hotkey does not cost the user the
// saved mode. Nothing is written back.
std::pair<Hotkey, HotkeyMode> HotkeyController::savedHotkey()
{
    const Defaults &defaults = Defaults::shared();
    std::optional<Hotkey> hotkey;
    if (const auto data = defaults.data(hotkeyKey))
        hotkey = Hotkey::fromJson(*data);
    // Parsing alone is not enough: a stored mouse button 0 parses, but would make each left click
    // a hotkey.
    if (!hotkey || !hotkey->isAllowed())
        hotkey = Hotkey::standard();
    std::optional<HotkeyMode> mode;
    if (const auto raw = defaults.string(hotkeyModeKey))
        mode = HotkeyMode::fromRawValue(*raw);
    return {*hotkey, mode.value_or(HotkeyMode::standard())};
}

// The engine sees the three phases after listening as one.
SessionPhase HotkeyController::sessionPhase(DictationSessionControl::Phase phase)
{
    switch (phase) {
    case DictationSessionControl::Phase::idle:
        return SessionPhase::idle;
    case DictationSessionControl::Phase::listening:
        return SessionPhase::listening;
    case DictationSessionControl::Phase::transcribing:
    case DictationSessionControl::Phase::cleaning:
    case DictationSessionControl::Phase::inserting:
        return SessionPhase::processing;
    }
    return SessionPhase::processing;
}

void HotkeyController::notifyChange()
{
    Q_EMIT changed();
    if (onChange)
        onChange();
}

// Notifies even when the value stays the same, and through both the signal and the callback.
void HotkeyController::setRecording(bool recording)
{
    m_isRecording = recording;
    notifyChange();
}

// Unlike setRecording(), this stays silent when nothing changes and does not call onChange.
void HotkeyController::setRecordingNeedsAccessibility(bool needed)
{
    if (m_recordingNeedsAccessibility == needed)
        return;
    m_recordingNeedsAccessibility = needed;
    Q_EMIT changed();
}

void HotkeyController::setHotkey(const Hotkey &hotkey)
{
    // Whichever way the hotkey came (recorded, imported), the warning is about this one.
    m_shortcutWarning = hotkey.commonShortcutWarning();
    // save() writes the current hotkey and mode, so the engine takes the new value first. Whether
    // the hotkey is allowed is not tested here.
    m_engine.setHotkey(hotkey);
    save();
    notifyChange();
}

void HotkeyController::setMode(HotkeyMode mode)
{
    m_engine.setMode(mode);
    save();
    notifyChange();
}

void HotkeyController::save()
{
    Defaults &defaults = Defaults::shared();
    defaults.setData(hotkeyKey, hotkey().toJson());
    defaults.setString(hotkeyModeKey, mode().rawValue());
}

void HotkeyController::syncTap(bool accessibilityGranted)
{
    if (!accessibilityGranted) {
        if (!m_tap)
            return;
        m_tap->stop();
        m_tap.reset();
        // Without a tap no event could end a recording, so it is ended here.
        setRecording(false);
        qCInfo(logHotkey) << "Event tap stopped: Accessibility is off";
        return;
    }

    setRecordingNeedsAccessibility(false);
    // A tap that lost its connection has stopped itself but is still held here; it falls through
    // and is replaced.
    if (m_tap && m_tap->isRunning())
        return;
    m_tap.reset();
    // The handler holds a guarded pointer, so an event that comes after the controller is gone
    // does nothing.
    QPointer<HotkeyController> self(this);
    auto tap = m_makeTap([self](const InputEvent &event, double time) {
        if (self)
            self->receive(event, time);
    });
    tap->onReenable = [] { qCCritical(logHotkey) << "Event tap was disabled by the system; re-enabled"; };
    // start() may deliver queued events before it returns, while m_tap is still empty. On failure
    // the local tap is dropped, and a later syncTap() tries again.
    if (!tap->start())
        return;
    m_tap = std::move(tap);
    qCInfo(logHotkey).noquote()
        << QStringLiteral("Event tap started; hotkey %1, mode %2").arg(hotkey().displayName(), mode().rawValue());
}

void HotkeyController::receive(const InputEvent &event, double time)
{
    if (!m_isRecording) {
        // The phase is read afresh for each event, because the session also changes between
        // events.
        const SessionPhase phase = sessionPhase(m_session.phase());
        if (const auto action = m_engine.handle(event, time, phase))
            perform(*action, QStringLiteral("hotkey"));
        // Asked after the action is performed, so a start made by this event is already known to
        // the session. The call may repeat on later events, as the session ignores it when no
        // hold-to-talk dictation is concerned.
        if (!m_engine.isHoldingToTalk())
            m_session.holdToTalkEnded();
        return;
    }

    // The recorder returns nothing until it has decided. Meanwhile the engine gets no events, so
    // the old hotkey cannot start a dictation.
    const auto outcome = m_recorder.handle(event);
    if (!outcome)
        return;
    // Recording ends before the new hotkey is set, so whoever is told of the new hotkey finds
    // recording already over.
    setRecording(false);
    if (outcome->kind() == HotkeyRecorder::Outcome::Kind::recorded) {
        const Hotkey recorded = outcome->hotkey();
        setHotkey(recorded);
        qCInfo(logHotkey).noquote() << QStringLiteral("Hotkey recorded: %1").arg(recorded.displayName());
    } else {
        qCInfo(logHotkey).noquote() << QStringLiteral("Hotkey recording ended; kept %1").arg(hotkey().displayName());
    }
}

void HotkeyController::perform(HotkeyAction action, const QString &source)
{
    qCInfo(logHotkey).noquote() << QStringLiteral("%1 from %2 (%3, %4)")
                                       .arg(caseName(action), source, mode().rawValue(), hotkey().displayName());
    switch (action) {
    case HotkeyAction::cancel:
        m_session.cancel();
        break;
    case HotkeyAction::stop:
        m_session.stop();
        break;
    case HotkeyAction::start:
        // The source text decides the path: only "hotkey" goes through the lock check and can
        // count as hold-to-talk. A start from elsewhere is made at once as a toggle.
        if (source == QLatin1String("hotkey")) {
            // Announced once, on the first start by hotkey, even if the lock check then refuses
            // that start.
            if (!m_hasFired) {
                m_hasFired = true;
                Q_EMIT changed();
            }
            startUnlessLocked();
        } else {
            m_session.start(DictationSessionControl::StartedBy::toggle);
        }
        break;
    }
}

void HotkeyController::startUnlessLocked()
{
    // With no screen lock to ask, the dictation starts at once.
    if (!m_screenLock) {
        m_session.start(m_engine.isHoldingToTalk() ? DictationSessionControl::StartedBy::holdToTalk
                                                   : DictationSessionControl::StartedBy::toggle);
        return;
    }
    // One check at a time: a further start while the answer is awaited is dropped, so one answer
    // leads to at most one start.
    if (m_checkingLock)
        return;
    m_checkingLock = true;
    // The controller is both parent and receiver, so if it is destroyed during the check no start
    // follows.
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Deleted later because the watcher is still sending its signal here.
        watcher->deleteLater();
        m_checkingLock = false;
        if (watcher->future().result()) {
            qCInfo(logHotkey) << "Not starting: the screen is locked";
            return;
        }
        // A hold that ended while the screen was read counts as a toggle, as it would have
        // after a start at once.
        m_session.start(m_engine.isHoldingToTalk() ? DictationSessionControl::StartedBy::holdToTalk
                                                   : DictationSessionControl::StartedBy::toggle);
    });
    // Set after the connection is made, so a future that has already finished is not missed.
    watcher->setFuture(m_screenLock->isLocked());
}

// One click handler for both directions: a click during recording cancels it and keeps the old
// hotkey.
void HotkeyController::recordNewHotkey()
{
    switch (HotkeyRecordingGate::onClick(m_isRecording, tapIsRunning())) {
    case HotkeyRecordingGate::cancelRecording:
        setRecording(false);
        qCInfo(logHotkey).noquote()
            << QStringLiteral("Hotkey recording canceled; kept %1").arg(hotkey().displayName());
        break;
    case HotkeyRecordingGate::startRecording:
        // A new recorder, so nothing left from an earlier recording affects this one.
        m_recorder = HotkeyRecorder();
        setRecordingNeedsAccessibility(false);
        setRecording(true);
        break;
    case HotkeyRecordingGate::needsAccessibility:
        // Recording needs events, so without a running tap only the hint is set. It goes away when
        // syncTap() is called with access granted or a recording starts.
        setRecordingNeedsAccessibility(true);
        break;
    }
}
