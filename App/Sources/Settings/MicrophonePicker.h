#pragma once

#include "CaptureKit/Microphone.h"
#include "Surfaces/PaintedText.h"

#include <QComboBox>
#include <QList>

#include <optional>

class SourceWatch;

// The microphone choice: "System default", then every connected microphone by name, and a
// saved choice that is not connected as "Saved mic (not connected)", so that it stays visible
// and chosen. The list follows the sound server as devices come and go; the choice is never
// dropped because its device is gone, and is stored at once (Microphones::setChosen). The
// closed picker is the Settings column's width, at which "System default (follows your
// computer)" shows whole; a device's name longer than that is shortened with an ellipsis
// there. A saved choice that is not connected shows in the warning tone, behind a warning mark.
class MicrophonePicker : public QComboBox, public PaintedText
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

    // The saved choice is not connected: the closed picker shows it in the warning tone.
    bool showsMissingMic() const;

    // The current entry as the closed picker shows it at its width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QList<PaintedTextRun> paintedText() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

Q_SIGNALS:
    // The choice, the list or the server's default input may have changed.
    void changed();

private:
    void rebuild();
    void choose(int index);
    QRect field() const;
    QRect textField() const;
    QColor textColour() const;

    SourceWatch *m_watch = nullptr;
    QList<Microphone> m_microphones;
    std::optional<QString> m_chosen;
};
