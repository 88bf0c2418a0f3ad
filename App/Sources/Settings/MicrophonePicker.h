#pragma once

#include "Microphone.h"

#include <QComboBox>
#include <QList>

#include <optional>

class SourceWatch;

// The microphone choice: "System default", then every connected microphone by name, and a
// saved choice that is not connected as "Saved mic (not connected)", so that it stays visible
// and chosen. The list follows the sound server as devices come and go; the choice is never
// dropped because its device is gone, and is stored at once (Microphones::setChosen).
class MicrophonePicker : public QComboBox
{
    Q_OBJECT

public:
    explicit MicrophonePicker(QWidget *parent = nullptr);

    std::optional<QString> chosen() const { return m_chosen; }
    QList<Microphone> microphones() const { return m_microphones; }
    // Reads the connected microphones again (the watch does so on every change).
    void refresh();

    static QString systemDefaultText();
    static QString savedMicText();

Q_SIGNALS:
    // The choice, the list or the server's default input may have changed.
    void changed();

private:
    void rebuild();
    void choose(int index);

    SourceWatch *m_watch = nullptr;
    QList<Microphone> m_microphones;
    std::optional<QString> m_chosen;
};
