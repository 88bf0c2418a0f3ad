#pragma once

#include "Session/SoundStyle.h"
#include "Settings/SettingsSection.h"

#include <optional>

class ExplainedRow;
class FloatingButtonControl;
class HotkeyBox;
class HotkeyController;
class MicrophonePicker;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class Switch;
class SymbolLabel;

// The "Dictation" section of the Settings page: how a dictation starts (hotkey and mode), what
// it records from (microphone, with a note for a microphone that is slow to start), the
// floating button and the listening indicator, the start and stop tones with their volume, and
// the pausing of browser video. Every choice is stored at once.
//
// The tones follow one rule: without a different stop sound the stop tone is the start
// style's own; turning the start tone off turns both off. A choice plays a preview.
class DictationSection : public SettingsSection
{
    Q_OBJECT

public:
    DictationSection(HotkeyController &hotkeys, FloatingButtonControl &floatingButton, QWidget *parent = nullptr);

    // Reads the tone choice again (after an import); stores nothing and plays nothing.
    void reload();

    std::optional<SoundStyle> startStyle() const { return m_start; }
    std::optional<SoundStyle> stopStyle() const { return m_stop; }
    bool differentStop() const { return m_differentStop; }

    HotkeyBox *hotkeyBox() const { return m_hotkeyBox; }
    QComboBox *modePicker() const { return m_mode; }
    MicrophonePicker *microphonePicker() const { return m_microphone; }
    QLabel *slowNote() const { return m_slowNote; }
    Switch *floatingSwitch() const { return m_floating; }
    QPushButton *resetPositionButton() const { return m_resetPosition; }
    QComboBox *indicatorPicker() const { return m_indicator; }
    QComboBox *soundPicker() const { return m_sound; }
    QToolButton *playButton() const { return m_play; }
    ExplainedRow *volumeRow() const { return m_volumeRow; }
    QSlider *volumeSlider() const { return m_volume; }
    ExplainedRow *differentStopRow() const { return m_differentStopRow; }
    Switch *differentStopSwitch() const { return m_differentStopSwitch; }
    ExplainedRow *stopRow() const { return m_stopRow; }
    QComboBox *stopPicker() const { return m_stopPicker; }
    Switch *pauseVideoSwitch() const { return m_pauseVideo; }

    static QString slowMicText(const QString &name);
    static QString microphoneExplanation();
    static QString hotkeyExplanation();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *soundControl();
    void paintPlayIcon();
    QComboBox *tonePicker(const QString &accessibleName);
    static void showTone(QComboBox *picker, std::optional<SoundStyle> style);
    static std::optional<SoundStyle> toneAt(QComboBox *picker, int index);
    void startChosen(std::optional<SoundStyle> style);
    void stopChosen(std::optional<SoundStyle> style);
    void differentStopSwitched(bool on);
    void showSoundRows();
    void updateSlowNote();
    void followDefaults(const QString &key);
    void followHotkeys();

    HotkeyController &m_hotkeys;
    FloatingButtonControl &m_floatingButton;
    std::optional<SoundStyle> m_start;
    std::optional<SoundStyle> m_stop;
    bool m_differentStop = false;

    HotkeyBox *m_hotkeyBox = nullptr;
    QComboBox *m_mode = nullptr;
    MicrophonePicker *m_microphone = nullptr;
    SymbolLabel *m_slowLine = nullptr;
    QLabel *m_slowNote = nullptr;
    Switch *m_floating = nullptr;
    QPushButton *m_resetPosition = nullptr;
    QComboBox *m_indicator = nullptr;
    QComboBox *m_sound = nullptr;
    QToolButton *m_play = nullptr;
    ExplainedRow *m_volumeRow = nullptr;
    QSlider *m_volume = nullptr;
    ExplainedRow *m_differentStopRow = nullptr;
    Switch *m_differentStopSwitch = nullptr;
    ExplainedRow *m_stopRow = nullptr;
    QComboBox *m_stopPicker = nullptr;
    Switch *m_pauseVideo = nullptr;
};
