#include "Settings/MicrophonePicker.h"

#include "Defaults.h"
#include "Microphones.h"
#include "SourceWatch.h"

MicrophonePicker::MicrophonePicker(QWidget *parent)
    : QComboBox(parent), m_watch(new SourceWatch(this)), m_chosen(Microphones::chosen())
{
    setAccessibleName(QStringLiteral("Microphone"));
    // Wide enough for "System default (follows your computer)" whole.
    setMaximumWidth(280);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_microphones = Microphones::connected();
    rebuild();
    connect(this, &QComboBox::activated, this, &MicrophonePicker::choose);
    connect(m_watch, &SourceWatch::changed, this, &MicrophonePicker::refresh);
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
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
    if (now != m_microphones) {
        m_microphones = now;
        rebuild();
    }
    // Another default input changes what "System default" records from.
    Q_EMIT changed();
}

void MicrophonePicker::rebuild()
{
    const QSignalBlocker quiet(this);
    clear();
    addItem(systemDefaultText());
    bool listed = false;
    for (const Microphone &microphone : std::as_const(m_microphones)) {
        addItem(microphone.name, microphone.id);
        listed = listed || (m_chosen && microphone.id == *m_chosen);
    }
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
    m_chosen = choice;
    Microphones::setChosen(choice);
    // Choosing a connected microphone drops the entry of a saved one that is gone.
    rebuild();
    Q_EMIT changed();
}
