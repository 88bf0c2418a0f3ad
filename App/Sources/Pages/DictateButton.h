#pragma once

#include "HotkeyKit/DictationSessionControl.h"

#include <QAbstractButton>
#include <QTimer>

// The Home page's big round button: brand blue with a microphone while idle, red with a stop
// square while listening, orange with a spinner while working (and then disabled).
class DictateButton : public QAbstractButton
{
    Q_OBJECT

public:
    using Phase = DictationSessionControl::Phase;
    static constexpr int side = 84;

    explicit DictateButton(QWidget *parent = nullptr);

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);

    static QColor fill(Phase phase);
    static QString accessibleLabel(Phase phase);
    static bool isProcessing(Phase phase);

    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    Phase m_phase = Phase::idle;
    QTimer m_spin;
};
