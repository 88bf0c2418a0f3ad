#pragma once

#include "HotkeyKit/DictationSessionControl.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QAbstractButton;

// What the floating button shows: a capsule with a round icon and a short label that follow
// the dictation's phase ("Dictate", "Stop and Type", "Writing it down", ...), a small round
// cancel control beside it while a dictation can still be cancelled, and a grip that marks
// where to drag. It keeps no state but the phase it is given, and reports its width (which
// changes with the label and the cancel control) through sizeChanged. Presses of the area
// around the buttons are left to the panel, which moves on a drag.
class FloatingBarView : public QWidget
{
    Q_OBJECT

public:
    using Phase = DictationSessionControl::Phase;

    static constexpr int barHeight = 56;
    static constexpr int pillHeight = 44;
    static constexpr int cancelSide = 26;
    static constexpr int iconSide = 34;

    FloatingBarView(std::function<void()> toggle, std::function<void()> cancel, QWidget *parent = nullptr);

    Phase phase() const { return m_phase; }
    bool holdToTalk() const { return m_holdToTalk; }
    void setState(Phase phase, bool holdToTalk);

    static QString label(Phase phase, bool holdToTalk);
    static QString help(Phase phase, bool holdToTalk);
    static QString accessibleLabel(Phase phase, bool holdToTalk);
    static QString cancelLabel();
    static QString gripHelp();
    static bool showsCancel(Phase phase);
    static bool mainButtonEnabled(Phase phase);
    static QColor borderColor(Phase phase);
    static double borderWidth(Phase phase);

    QAbstractButton *mainButton() const { return m_main; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    QRect pillRect() const;
    QRect gripRect() const;
    // The pill and the cancel control: what a mask keeps when no compositor can blend.
    QPainterPath shape() const;
    // A phase change is still being animated (never while Reduce Motion is on).
    bool isAnimating() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void sizeChanged(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void layOut();
    QColor material() const;

    std::function<void()> m_toggle;
    std::function<void()> m_cancelAction;
    Phase m_phase = Phase::idle;
    bool m_holdToTalk = false;
    QAbstractButton *m_main = nullptr;
    QAbstractButton *m_cancel = nullptr;
    QSize m_size;
    // The border of the phase before the change, faded into the new one.
    QColor m_fromBorder;
    double m_fromWidth = 1;
    QVariantAnimation m_transition;
    QImage m_shadow;
};
