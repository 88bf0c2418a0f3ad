#pragma once

#include "Surfaces/IndicatorModel.h"
#include "Surfaces/PaintedText.h"

#include <QImage>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

// The indicator's pill: a dark rounded strip with a glow in the colour of the step, the title,
// the level meter or the working dots, and the brand glyph, inside a transparent margin where
// the glow and shadow fall.
class IndicatorView : public QWidget, public PaintedText
{
    Q_OBJECT

public:
    static constexpr int margin = 14;
    static constexpr int height = 64;

    explicit IndicatorView(IndicatorModel *model, QWidget *parent = nullptr);

    // The pill without its margin, measured once from the four fixed titles.
    static QSize pillSize();
    // The pill's rounded outline over a rectangle.
    static QPainterPath pillShape(const QRectF &rect);
    // Which of the three working dots is lit at a moment.
    static int litDot(double secondsSinceReferenceDate, bool reduceMotion);
    static double barHeight(float value) { return value * 15.0 + 3.0; }
    QRect pillRect() const { return QRect(margin, margin, pillSize().width(), pillSize().height()); }
    // The title, shortened at its end when a long microphone name does not fit.
    QList<PaintedTextRun> paintedText() const override;
    // Whether the glow or the meter is still on its way to the model's step and levels (the
    // working dots are not counted: they keep going while the work runs).
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void modelChanged();
    QRectF titleRect() const;
    void paintWave(QPainter &painter, const QPointF &origin) const;
    void paintDots(QPainter &painter, const QPointF &origin) const;
    void rebuildGlow(const QColor &color);

    IndicatorModel *m_model;
    IndicatorModel::State m_shownState;
    QList<float> m_fromLevels;
    QList<float> m_shownLevels;
    QVariantAnimation m_levelAnimation;
    QVariantAnimation m_glowAnimation;
    QTimer m_dotsTimer;
    QImage m_glow;
    QImage m_shadow;
};
