/*
 * Keeps the connected microphones, the saved choice and the entries of the list in step. Changes
 * come from the user, from the watch on the devices and from the stored settings; each updates the
 * members first, then rebuilds the entries from them and emits changed. What the closed picker
 * shows is worked out apart from the entries, by functions that the painting and paintedText
 * share.
 */
#include "Settings/MicrophonePicker.h"

#include "CaptureKit/Microphones.h"
#include "CaptureKit/SourceWatch.h"
#include "Settings/SettingsColumn.h"
#include "Store/Defaults.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/TextTone.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {

// The warning mark before a saved microphone that is not connected.
constexpr int markSide = 14;

} // namespace

MicrophonePicker::MicrophonePicker(QWidget *parent)
    : QComboBox(parent), m_watch(new SourceWatch(this)), m_chosen(Microphones::chosen())
{
    setAccessibleName(QStringLiteral("Microphone"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_microphones = Microphones::connected();
    rebuild();
    // QComboBox emits activated only when the user picks an entry, so the setCurrentIndex in
    // rebuild never comes back as a choice.
    connect(this, &QComboBox::activated, this, &MicrophonePicker::choose);
    connect(m_watch, &SourceWatch::changed, this, &MicrophonePicker::refresh);
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        // Storing a choice made here may be reported back through this signal. By then m_chosen
        // already has the value, so nothing is rebuilt or announced twice.
        if (key != Microphones::key || Microphones::chosen() == m_chosen)
            return;
        m_chosen = Microphones::chosen();
        rebuild();
        Q_EMIT changed();
    });
}

QString MicrophonePicker::systemDefaultText()
{
    return QStringLiteral("System default (follows your computer)");
}

QString MicrophonePicker::savedMicText()
{
    return QStringLiteral("Saved mic (not connected)");
}

void MicrophonePicker::refresh()
{
    const QList<Microphone> now = Microphones::connected();
    // An unchanged list keeps its entries as they are; only the signal goes out.
    if (now != m_microphones) {
        m_microphones = now;
        rebuild();
    }
    // Another default input changes what "System default" records from.
    Q_EMIT changed();
}

void MicrophonePicker::rebuild()
{
    // Clearing and refilling moves the current index several times. Blocked, those steps stay
    // hidden from listeners, and the callers emit changed once when the list is complete.
    const QSignalBlocker quiet(this);
    clear();
    // The first entry carries no data, and that is how choose tells "no microphone chosen" from an
    // id.
    addItem(systemDefaultText());
    bool listed = false;
    for (const Microphone &microphone : std::as_const(m_microphones)) {
        addItem(microphone.name, microphone.id);
        listed = listed || (m_chosen && microphone.id == *m_chosen);
    }
    // The missing microphone's entry carries its id, so that findData below has something to
    // select.
    if (m_chosen && !listed)
        addItem(savedMicText(), *m_chosen);
    setCurrentIndex(m_chosen ? findData(*m_chosen) : 0);
}

void MicrophonePicker::choose(int index)
{
    const QVariant id = itemData(index);
    const std::optional<QString> choice = id.isValid() ? std::optional(id.toString()) : std::nullopt;
    if (choice == m_chosen)
        return;
    // Set before the choice is stored, since the handler of Defaults::changed compares with it.
    m_chosen = choice;
    Microphones::setChosen(choice);
    // Choosing a connected microphone drops the entry of a saved one that is gone.
    rebuild();
    Q_EMIT changed();
}

QRect MicrophonePicker::field() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

// Shortened to 4 pixels less than the field, the same 4 that SettingsColumn::widthFor adds to a
// text's width. The two must change together, or the first entry would no longer show whole.
QString MicrophonePicker::shownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textField().width() - 4);
}

QRect MicrophonePicker::textField() const
{
    // The mark of a missing microphone comes first, as a combo box draws an entry's icon.
    return showsMissingMic() ? field().adjusted(markSide + 4, 0, 0, 0) : field();
}

bool MicrophonePicker::showsMissingMic() const
{
    return m_chosen && !std::any_of(m_microphones.cbegin(), m_microphones.cend(),
                                    [this](const Microphone &microphone) { return microphone.id == *m_chosen; });
}

QColor MicrophonePicker::textColour() const
{
    return showsMissingMic() ? TextTone::color(TextTone::Warning, TextTone::isDark(palette())) : palette().color(QPalette::Text);
}

// The width comes from the column and not from the entries, so a long device name can't widen the
// picker.
QSize MicrophonePicker::sizeHint() const
{
    return {SettingsColumn::width(*this), QComboBox::sizeHint().height()};
}

QSize MicrophonePicker::minimumSizeHint() const
{
    return sizeHint();
}

QList<PaintedTextRun> MicrophonePicker::paintedText() const
{
    PaintedTextRun run;
    run.text = shownText();
    run.rect = textField();
    run.font = font();
    run.colour = textColour();
    run.elidesOnPurpose = true;
    return {run};
}

void MicrophonePicker::paintEvent(QPaintEvent *)
{
    // As QComboBox paints itself, with the current entry shortened to the field.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Changed only after the frame and arrow are drawn, for the label alone. The missing
    // microphone's mark goes in as the entry's icon, and the style places it.
    option.currentText = shownText();
    if (showsMissingMic()) {
        option.currentIcon = Symbol::icon(QStringLiteral("exclamationmark.triangle"), textColour(), markSide);
        option.iconSize = QSize(markSide, markSide);
    }
    // Styles differ in the role they draw the label with, so all three get the colour. A disabled
    // picker keeps the palette's own.
    if (isEnabled()) {
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            option.palette.setColor(role, textColour());
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
