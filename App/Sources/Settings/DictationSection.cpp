/*
 * Builds the rows of the section from top to bottom and connects each control to the place that
 * keeps its choice: Defaults, HotkeyController, MediaPause or SoundStyle. Values changed elsewhere
 * come back through followDefaults() and followHotkeys(), which update the controls without
 * treating the update as a new choice by the user. The tones are held in three members that change
 * together, and showSoundRows() derives the pickers, the switch and the visible rows from them.
 * The follow functions and reload() use the controls unchecked, so the constructor calls them only
 * after building everything.
 */
#include "Settings/DictationSection.h"

#include "CaptureKit/MediaPause.h"
#include "CaptureKit/MicSpeed.h"
#include "HotkeyKit/HotkeyController.h"
#include "Services/FloatingButtonControl.h"
#include "Settings/HotkeyBox.h"
#include "Settings/MicrophonePicker.h"
#include "Settings/SettingsColumn.h"
#include "Settings/SymbolLabel.h"
#include "Store/Defaults.h"
#include "Surfaces/ExplainedRow.h"
#include "Surfaces/Indicator.h"
#include "Surfaces/Switch.h"
#include "Surfaces/Symbol.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace {

const QString startKey = QString::fromLatin1(SoundStyle::startKey);
const QString stopKey = QString::fromLatin1(SoundStyle::stopKey);
const QString volumeKey = QString::fromLatin1(SoundStyle::volumeKey);
const QString indicatorKey = QString::fromLatin1(Indicator::positionKey);

// Lines the children up from left to right in the order given. Adding them to the layout also
// makes the new box their parent, whatever parent they were created with.
QWidget *controlGroup(QWidget *parent, std::initializer_list<QWidget *> children, int spacing)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (QWidget *child : children)
        line->addWidget(child, 0, Qt::AlignVCenter);
    return box;
}

// Rounds instead of truncating, because 0.29 * 100 is slightly below 29 in binary and would
// otherwise become 28.
int volumeStep(double volume)
{
    return int(std::lround(volume * 100));
}

} // namespace

// Whether the stop tone differs is worked out from the two tones, so m_start and m_stop must stay
// declared before m_differentStop: members are initialized in the order of declaration.
DictationSection::DictationSection(HotkeyController &hotkeys, FloatingButtonControl &floatingButton, QWidget *parent)
    : SettingsSection({QStringLiteral("Dictation")}, QString(), parent)
    , m_hotkeys(hotkeys)
    , m_floatingButton(floatingButton)
    , m_start(SoundStyle::current(SoundStyle::Moment::start))
    , m_stop(SoundStyle::current(SoundStyle::Moment::stop))
    , m_differentStop(m_start != m_stop)
{
    // Every picker of the section is this wide, so that they line up under each other.
    const int pickerWidth = SettingsColumn::width();
    m_hotkeyBox = new HotkeyBox(hotkeys, this);
    m_hotkeyBox->setFieldWidth(pickerWidth);
    addRow(new ExplainedRow(QStringLiteral("Hotkey"), hotkeyExplanation(), QStringLiteral("hotkey"), m_hotkeyBox));

    m_mode = new QComboBox(this);
    m_mode->setAccessibleName(QStringLiteral("How the hotkey works"));
    m_mode->setFixedWidth(pickerWidth);
    // The raw value travels with each item as its data, so that the handler and followHotkeys()
    // can match modes without relying on the displayed names or their positions.
    for (const HotkeyMode mode : HotkeyMode::allCases())
        m_mode->addItem(mode.displayName(), mode.rawValue());
    // The activated signal comes only from a choice by the user, not from setCurrentIndex(). That
    // is why followHotkeys() can move the picker without setting the mode again.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        if (const auto mode = HotkeyMode::fromRawValue(m_mode->itemData(index).toString()))
            m_hotkeys.setMode(*mode);
    });
    addRow(new ExplainedRow(
        QStringLiteral("How the hotkey works"),
        QStringLiteral("**Double-tap** (the default): tap twice quickly to start, twice again to stop. A stray press never starts it.\n"
                       "**Tap:** tap once to start, tap again to stop. The quickest start.\n"
                       "**Hold:** talk while you hold it down, let go to finish.\n"
                       "**Tap or hold:** a quick tap toggles, a longer hold works like Hold."),
        QStringLiteral("how-the-hotkey-works"), m_mode));

    m_microphone = new MicrophonePicker(this);
    m_microphone->setFixedWidth(pickerWidth);
    addRow(new ExplainedRow(QStringLiteral("Microphone"), microphoneExplanation(), QStringLiteral("microphone"), m_microphone));
    // The note's text keeps the secondary tone; the mark before it says that it warns.
    m_slowLine = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), SymbolLabel::Tone::warning, QString(), this);
    m_slowLine->setTextTone(SymbolLabel::Tone::secondary);
    m_slowNote = m_slowLine->textLabel();
    addRow(m_slowLine);
    // The note depends on the chosen microphone, so it is worked out again whenever the picker
    // reports a change.
    connect(m_microphone, &MicrophonePicker::changed, this, &DictationSection::updateSlowNote);

    m_resetPosition = new QPushButton(QStringLiteral("Reset Position"), this);
    m_resetPosition->setToolTip(
        QStringLiteral("Move the floating button back to the bottom-right corner of the screen your pointer is on"));
    m_floating = new Switch(QStringLiteral("Floating Dictate button"), this);
    // The stored offset is removed first, so that the refresh no longer finds the old position.
    connect(m_resetPosition, &QPushButton::clicked, this, [this] {
        Defaults::shared().remove(FloatingButtonControl::offsetKey);
        m_floatingButton.refresh();
    });
    // Reset Position is usable only while the floating button is on. The setting is written before
    // the refresh, so that the refresh works with the new value.
    connect(m_floating, &Switch::toggled, this, [this](bool on) {
        m_resetPosition->setEnabled(on);
        Defaults::shared().setBool(FloatingButtonControl::enabledKey, on);
        m_floatingButton.refresh();
    });
    addRow(new ExplainedRow(QStringLiteral("Floating Dictate button"),
                            QStringLiteral("A Wendlow button that stays on screen for mouse-only use. Drag it anywhere. "
                                           "Clicking it never moves your cursor out of the app you’re typing in."),
                            QStringLiteral("floating-dictate-button"), controlGroup(this, {m_resetPosition, m_floating}, 10)));

    m_indicator = new QComboBox(this);
    m_indicator->setAccessibleName(QStringLiteral("Listening indicator"));
    m_indicator->setFixedWidth(pickerWidth);
    m_indicator->addItem(QStringLiteral("Near where you’re typing"), Indicator::PositionChoice::rawValue(Indicator::Position::nearTyping));
    m_indicator->addItem(QStringLiteral("Bottom of the screen"), Indicator::PositionChoice::rawValue(Indicator::Position::bottom));
    connect(m_indicator, &QComboBox::activated, this, [this](int index) {
        Defaults::shared().setString(indicatorKey, m_indicator->itemData(index).toString());
    });
    addRow(new ExplainedRow(QStringLiteral("Listening indicator"),
                            QStringLiteral("Where “Tiko is listening” appears. **Near where you’re typing** keeps it in view, "
                                           "just below your text cursor (or by the text box, in apps that don’t share the "
                                           "cursor). **Bottom of the screen** keeps it out of the way."),
                            QStringLiteral("listening-indicator"), m_indicator));

    addRow(new ExplainedRow(QStringLiteral("Sound"),
                            QStringLiteral("A tone the moment listening starts, and another the moment it stops, so you know "
                                           "without looking. Click ▶ to hear them."),
                            QStringLiteral("sound"), soundControl()));

    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setAccessibleName(QStringLiteral("Sound volume"));
    m_volume->setFixedWidth(160);
    // The slider counts in percent and stops at 10, so it cannot silence the tones; that is what
    // Off in the sound picker is for.
    m_volume->setRange(10, 100);
    // Runs for each step of a drag and stores a fraction, such as 0.35 for 35. When the stored
    // volume already rounds to this step, nothing is written.
    connect(m_volume, &QSlider::valueChanged, this, [](int value) {
        if (volumeStep(SoundStyle::volume()) != value)
            Defaults::shared().setNumber(volumeKey, value / 100.0);
    });
    // The preview waits for the release, so a drag does not play a tone at each step. Changing the
    // volume from the keyboard gives no release and therefore no preview.
    connect(m_volume, &QSlider::sliderReleased, this, [this] { SoundStyle::preview(m_start, m_stop); });
    m_volumeRow = new ExplainedRow(QStringLiteral("Volume"),
                                   QStringLiteral("How loud the start and stop tones are. Your computer’s own volume still applies."),
                                   QStringLiteral("sound"), SettingsColumn::atLeadingEdge(m_volume, pickerWidth));
    addRow(m_volumeRow);

    m_differentStopSwitch = new Switch(QStringLiteral("Different stop sound"), this);
    connect(m_differentStopSwitch, &Switch::toggled, this, &DictationSection::differentStopSwitched);
    m_differentStopRow = new ExplainedRow(
        QStringLiteral("Different stop sound"),
        QStringLiteral("Off: stopping plays the matching tone from the same style. On: pick any style for the stop tone."),
        QStringLiteral("sound"), m_differentStopSwitch);
    addRow(m_differentStopRow);

    m_stopPicker = tonePicker(QStringLiteral("Stop sound"));
    connect(m_stopPicker, &QComboBox::activated, this, [this](int index) { stopChosen(toneAt(m_stopPicker, index)); });
    m_stopRow = new ExplainedRow(QStringLiteral("Stop sound"), QStringLiteral("Plays when listening stops and your text is on its way."),
                                 QStringLiteral("sound"), m_stopPicker);
    addRow(m_stopRow);

    m_pauseVideo = new Switch(QStringLiteral("Pause browser video"), this);
    // Writes only when the stored setting differs from the switch.
    connect(m_pauseVideo, &Switch::toggled, this, [](bool on) {
        if (MediaPause::pauseBrowserVideo() != on)
            MediaPause::setPauseBrowserVideo(on);
    });
    addRow(new ExplainedRow(QStringLiteral("Pause browser video"),
                            QStringLiteral("Pauses a video playing in Firefox, Chrome, or another browser while you dictate, "
                                           "and resumes it afterward."),
                            QStringLiteral("pause-browser-video"), m_pauseVideo));

    // The first fill goes through the same code as later changes, with each key passed by hand.
    // The connections come after it, once the controls show the stored values.
    for (const QString &key : {FloatingButtonControl::enabledKey, indicatorKey, volumeKey, MediaPause::pauseBrowserVideoKey})
        followDefaults(key);
    followHotkeys();
    reload();
    updateSlowNote();
    connect(&Defaults::shared(), &Defaults::changed, this, &DictationSection::followDefaults);
    connect(&hotkeys, &HotkeyController::changed, this, &DictationSection::followHotkeys);
}

QString DictationSection::hotkeyExplanation()
{
    return QStringLiteral("The key that starts and stops dictation. One key works best for one hand, like Left Alt. A "
                          "combination such as Ctrl+Alt+D, or a foot pedal, works too. Click the box, then press the key.");
}

QString DictationSection::microphoneExplanation()
{
    return QStringLiteral("The mic Wendlow listens to. “System default” follows whatever your computer is using. The list "
                          "updates when you plug in or remove a mic.");
}

QString DictationSection::slowMicText(const QString &name)
{
    return name + QStringLiteral(" is a Bluetooth microphone. It takes a second or two to start each time, so the start tone "
                                 "comes that much later. For a quick start, choose your computer’s microphone or a USB mic.");
}

// Creates m_sound and m_play, which showSoundRows() needs later. The play handler reads m_start
// and m_stop at the time of the click, so it plays the current choice.
QWidget *DictationSection::soundControl()
{
    m_sound = tonePicker(QStringLiteral("Sound"));
    connect(m_sound, &QComboBox::activated, this, [this](int index) { startChosen(toneAt(m_sound, index)); });
    m_play = new QToolButton(this);
    m_play->setAutoRaise(true);
    paintPlayIcon();
    m_play->setIconSize(QSize(14, 14));
    m_play->setAccessibleName(QStringLiteral("Play start and stop sounds"));
    m_play->setToolTip(QStringLiteral("Hear the start and stop tones"));
    connect(m_play, &QToolButton::clicked, this, [this] { SoundStyle::preview(m_start, m_stop); });
    // The button goes before the picker, whose trailing edge lines up with the other pickers.
    return controlGroup(this, {m_play, m_sound}, 8);
}

// The icon is drawn in the palette's text color at this moment, so it has to be drawn again when
// the palette changes.
void DictationSection::paintPlayIcon()
{
    m_play->setIcon(Symbol::icon(QStringLiteral("play.fill"), palette().color(QPalette::WindowText)));
}

void DictationSection::changeEvent(QEvent *event)
{
    SettingsSection::changeEvent(event);
    // The event can arrive while the constructor is still running and the button does not exist
    // yet, hence the check for null.
    if (event->type() == QEvent::PaletteChange && m_play)
        paintPlayIcon();
}

// Lists the styles, then a separator, then Off. With three styles, Off sits at index 4. showTone()
// depends on Off being the last item, and toneAt() on each style carrying its raw value, so any
// new item must respect both.
QComboBox *DictationSection::tonePicker(const QString &accessibleName)
{
    auto *picker = new QComboBox(this);
    picker->setAccessibleName(accessibleName);
    picker->setFixedWidth(SettingsColumn::width(*picker));
    for (const SoundStyle style : SoundStyle::allCases())
        picker->addItem(style.displayName(), style.rawValue());
    picker->insertSeparator(picker->count());
    picker->addItem(QStringLiteral("Off"));
    return picker;
}

void DictationSection::showTone(QComboBox *picker, std::optional<SoundStyle> style)
{
    // No style selects the last item, which is Off.
    picker->setCurrentIndex(style ? picker->findData(style->rawValue()) : picker->count() - 1);
}

std::optional<SoundStyle> DictationSection::toneAt(QComboBox *picker, int index)
{
    // Off was added without data, so it has no raw value that could match a style.
    return SoundStyle::fromRawValue(picker->itemData(index).toString());
}

// Suppose start and stop are both A. Choosing B makes both B while the different stop sound is
// off. If it is on and stop is C, choosing B leaves C in place. Picking the current style again
// neither stores nor plays anything.
void DictationSection::startChosen(std::optional<SoundStyle> style)
{
    if (style == m_start)
        return;
    m_start = style;
    if (!m_differentStop)
        m_stop = style;
    // Off clears the stop tone as well, even one chosen separately, and ends the different stop
    // sound. The next start style therefore sets both tones again.
    if (!style) {
        m_stop = std::nullopt;
        m_differentStop = false;
    }
    SoundStyle::apply(m_start, m_stop, m_differentStop);
    showSoundRows();
    SoundStyle::preview(m_start, m_stop);
}

// Stores true for the different stop sound, because this picker is visible only while that is on.
// The rows need no update, since their visibility does not depend on which stop tone is chosen.
// Only the stop tone is played.
void DictationSection::stopChosen(std::optional<SoundStyle> style)
{
    if (style == m_stop)
        return;
    m_stop = style;
    SoundStyle::apply(m_start, m_stop, true);
    SoundStyle::preview(std::nullopt, m_stop);
}

// Switching on just reveals the stop picker; nothing is stored until a stop tone is chosen there.
// Switching off copies the start tone to the stop tone and stores that right away.
void DictationSection::differentStopSwitched(bool on)
{
    if (on == m_differentStop)
        return;
    m_differentStop = on;
    if (!on) {
        m_stop = m_start;
        SoundStyle::apply(m_start, m_stop, false);
    }
    showSoundRows();
}

void DictationSection::reload()
{
    m_start = SoundStyle::current(SoundStyle::Moment::start);
    m_stop = SoundStyle::current(SoundStyle::Moment::stop);
    // The difference is derived, not read as a setting of its own: A and B give true, A and A give
    // false. Both tones must be read before this line.
    m_differentStop = m_start != m_stop;
    showSoundRows();
}

void DictationSection::showSoundRows()
{
    showTone(m_sound, m_start);
    showTone(m_stopPicker, m_stop);
    {
        // Blocks the switch's signal, so that showing the state does not call
        // differentStopSwitched(). The tone pickers need no blocker because they are connected to
        // activated.
        const QSignalBlocker quiet(m_differentStopSwitch);
        m_differentStopSwitch->setChecked(m_differentStop);
    }
    // One tone is enough to have something to play.
    m_play->setEnabled(m_start || m_stop);
    // With the start tone off, the volume and both stop rows disappear, leaving just the sound
    // picker.
    m_volumeRow->setVisible(m_start.has_value());
    m_differentStopRow->setVisible(m_start.has_value());
    m_stopRow->setVisible(m_start.has_value() && m_differentStop);
}

// Without a name from slowMicName() the line is emptied and hidden, so no warning from an earlier
// microphone remains.
void DictationSection::updateSlowNote()
{
    const auto name = MicSpeed::slowMicName(m_microphone->chosen());
    m_slowLine->setText(name ? slowMicText(*name) : QString());
    m_slowLine->setVisible(name.has_value());
}

// A value written elsewhere (the tray menu's switch, an import) shows here at once.
void DictationSection::followDefaults(const QString &key)
{
    if (key == FloatingButtonControl::enabledKey) {
        // A setting that was never stored counts as on.
        const bool on = Defaults::shared().boolValue(key).value_or(true);
        if (m_floating->isChecked() != on) {
            const QSignalBlocker quiet(m_floating);
            m_floating->setChecked(on);
        }
        // Stands outside the comparison because the blocked signal does not reach the handler that
        // normally does this, and because the switch may already match on the first fill.
        m_resetPosition->setEnabled(on);
    } else if (key == indicatorKey) {
        m_indicator->setCurrentIndex(m_indicator->findData(Indicator::PositionChoice::rawValue(Indicator::PositionChoice::current())));
    } else if (key == volumeKey) {
        // The slider holds a stored volume outside its range at its nearest end: 0.05 shows as 10.
        // With the signal blocked, that 10 is not written back over the stored value.
        const int step = volumeStep(SoundStyle::volume());
        if (m_volume->value() != step) {
            const QSignalBlocker quiet(m_volume);
            m_volume->setValue(step);
        }
    } else if (key == MediaPause::pauseBrowserVideoKey) {
        const QSignalBlocker quiet(m_pauseVideo);
        m_pauseVideo->setChecked(MediaPause::pauseBrowserVideo());
    }
}

// Finds the item by the mode's raw value and moves the picker only if it shows another one.
void DictationSection::followHotkeys()
{
    const int index = m_mode->findData(m_hotkeys.mode().rawValue());
    if (m_mode->currentIndex() != index)
        m_mode->setCurrentIndex(index);
}
