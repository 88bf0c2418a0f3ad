/*
 * Paints the pill and eases it towards the model. Each changed() signal leads to modelChanged(),
 * which compares the model with the step and levels last shown and starts the glow fade, the meter
 * animation or the dots' timer as needed. Those in turn update the shown values and ask for a
 * repaint. The shadow and glow are kept as images, so paintEvent() just lays them down and draws
 * the pill, title, meter or dots, and glyph on top.
 */
#include "Surfaces/IndicatorView.h"

#include "Surfaces/Brand.h"
#include "Surfaces/ReduceMotion.h"
#include "Surfaces/SoftShadow.h"
#include "Surfaces/WendlowMarkView.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double cornerRadius = 16;

// Seconds since 1 January 2001, the reference date of the dots' rhythm.
double secondsSinceReferenceDate()
{
    // Counting in milliseconds and dividing by 1000.0 keeps the fraction, which the 0.3-second
    // steps of litDot() need.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0;
}

} // namespace

IndicatorView::IndicatorView(IndicatorModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_shownState(model->state())
    , m_fromLevels(model->levels())
    , m_shownLevels(model->levels())
{
    setFixedSize(pillSize() + QSize(2 * margin, 2 * margin));
    setAttribute(Qt::WA_TranslucentBackground);

    m_levelAnimation.setDuration(80);
    m_levelAnimation.setStartValue(0.0);
    m_levelAnimation.setEndValue(1.0);
    connect(&m_levelAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        const QList<float> target = m_model->levels();
        // Both lists must be as long as the model's, as they are indexed together. Halfway
        // through, a bar going from 0.2 to 0.8 stands at 0.5.
        for (int i = 0; i < target.size(); ++i)
            m_shownLevels[i] = float(m_fromLevels[i] + (target[i] - m_fromLevels[i]) * t);
        update();
    });

    m_glowAnimation.setDuration(250);
    m_glowAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_glowAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { rebuildGlow(value.value<QColor>()); });

    // Half of a dot's 0.3 seconds, so a repaint follows soon after the lit dot changes.
    m_dotsTimer.setInterval(150);
    connect(&m_dotsTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));

    connect(model, &IndicatorModel::changed, this, &IndicatorView::modelChanged);
    const QRectF pill = pillRect();
    // Built once, because the widget's size is fixed; the shape sits 2 lower than the pill.
    m_shadow = SoftShadow::of(pillShape(pill.translated(0, 2)), size(), 2, Qt::black);
    rebuildGlow(IndicatorModel::glowColor(m_shownState));
    // The shown state already equals the model's, so no fade starts here; the call is needed to
    // start the dots when the view is made during a step without a meter.
    modelChanged();
}

QPainterPath IndicatorView::pillShape(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

// One width for all steps keeps the pill from resizing as the title changes. A widest title of 170
// gives 258, while one of 130 would give 218 and is raised to 236. The 88 is the 76 that
// titleRect() takes off plus 12 to spare.
QSize IndicatorView::pillSize()
{
    static const QSize size = [] {
        const QFontMetricsF metrics(Brand::Font::bodySemibold());
        double widest = 0;
        for (const auto state : {IndicatorModel::State::starting, IndicatorModel::State::listening,
                                 IndicatorModel::State::typing, IndicatorModel::State::cleanup})
            widest = std::max(widest, std::ceil(metrics.horizontalAdvance(IndicatorModel::title(state, std::nullopt))));
        return QSize(std::max(int(widest) + 88, 236), height);
    }();
    return size;
}

int IndicatorView::litDot(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return 1;
    // Steps through 0, 1, 2 and round again: 0.7 seconds gives 2, and 1.0 gives step 3, which is
    // dot 0. With reduced motion the middle dot stays lit.
    return int(std::fmod(std::floor(seconds / 0.3), 3.0));
}

bool IndicatorView::isAnimating() const
{
    return m_glowAnimation.state() == QAbstractAnimation::Running
        || m_levelAnimation.state() == QAbstractAnimation::Running;
}

void IndicatorView::rebuildGlow(const QColor &color)
{
    QColor glow = color;
    // The image is made at full strength; paintEvent() applies the opacity.
    glow.setAlphaF(1.0f);
    m_glow = SoftShadow::of(pillShape(pillRect()), size(), 4, glow);
    update();
}

void IndicatorView::modelChanged()
{
    const bool reduce = ReduceMotion::isOn();
    if (m_model->state() != m_shownState) {
        const QColor from = IndicatorModel::glowColor(m_shownState);
        const QColor to = IndicatorModel::glowColor(m_model->state());
        // Stored at once, so that further signals in the same step, such as new levels, do not
        // restart the fade.
        m_shownState = m_model->state();
        m_glowAnimation.stop();
        if (reduce) {
            rebuildGlow(to);
        } else {
            m_glowAnimation.setStartValue(from);
            m_glowAnimation.setEndValue(to);
            m_glowAnimation.start();
        }
    }
    if (m_model->levels() != m_shownLevels) {
        m_levelAnimation.stop();
        // Starts from the values on screen, even midway through an animation, so the bars do not
        // jump when levels come faster than every 80 ms.
        m_fromLevels = m_shownLevels;
        if (reduce)
            m_shownLevels = m_model->levels();
        else
            m_levelAnimation.start();
    }
    const bool dots = !IndicatorModel::showsMeter(m_model->state());
    if (dots && !reduce)
        m_dotsTimer.start();
    else
        m_dotsTimer.stop();
    update();
}

void IndicatorView::paintWave(QPainter &painter, const QPointF &origin) const
{
    constexpr double barWidth = 3;
    constexpr double spacing = 3;
    for (int i = 0; i < m_shownLevels.size(); ++i) {
        const double h = barHeight(m_shownLevels[i]);
        const QRectF bar(origin.x() + i * (barWidth + spacing), origin.y() + (18 - h) / 2, barWidth, h);
        const bool newest = i == m_shownLevels.size() - 1;
        painter.setBrush(newest ? Brand::orange() : QColor(Qt::white));
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
    }
}

void IndicatorView::paintDots(QPainter &painter, const QPointF &origin) const
{
    // The lit dot comes from the clock, not from a counter, so late or skipped repaints do not
    // upset the rhythm.
    const int lit = litDot(secondsSinceReferenceDate(), ReduceMotion::isOn());
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(i == lit ? Brand::orange() : QColor(255, 255, 255, 140));
        painter.drawEllipse(QRectF(origin.x() + i * 11, origin.y() + 6, 6, 6));
    }
}

QRectF IndicatorView::titleRect() const
{
    const QRectF pill = pillRect();
    const double titleHeight = QFontMetricsF(Brand::Font::bodySemibold()).height();
    // Title, a gap of 7 and the 18 of the meter line, centred as one block: a title 19 high makes
    // 44, which leaves 10 above and below in the pill of 64.
    const double columnHeight = titleHeight + 7 + 18;
    const double top = pill.top() + (pill.height() - columnHeight) / 2;
    return {pill.left() + 16, top, pill.width() - 76, titleHeight};
}

QList<PaintedTextRun> IndicatorView::paintedText() const
{
    return {{m_model->title(), titleRect().toAlignedRect(), Brand::Font::bodySemibold(), Qt::white, true}};
}

void IndicatorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setOpacity(0.35);
    painter.drawImage(0, 0, m_shadow);
    painter.setOpacity(0.9);
    painter.drawImage(0, 0, m_glow);
    painter.setOpacity(1.0);

    const QRectF pill = pillRect();
    painter.fillPath(pillShape(pill), QColor(0, 0, 0, 235));
    QPen border(QColor(255, 255, 255, 217), 1.5);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // The pen is 1.5 wide and centred on its path, so insetting by half of that keeps the border
    // inside the pill.
    painter.drawPath(pillShape(pill.adjusted(0.75, 0.75, -0.75, -0.75)));

    // Title over the meter or the dots, centred vertically; the glyph at the trailing end.
    const QFont font = Brand::Font::bodySemibold();
    const QFontMetricsF metrics(font);
    const QRectF titleArea = titleRect();
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The pill was measured without a microphone name, so a long one may not fit and is cut here.
    const QString title = metrics.elidedText(m_model->title(), Qt::ElideRight, titleArea.width());
    painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter, title);

    // Without this the white title pen would outline the bars and dots.
    painter.setPen(Qt::NoPen);
    const QPointF meterOrigin(titleArea.left(), titleArea.bottom() + 7);
    if (IndicatorModel::showsMeter(m_model->state()))
        paintWave(painter, meterOrigin);
    else
        paintDots(painter, meterOrigin);

    // The glyph begins 46 from the pill's right edge and the title area ends 60 from it, which
    // leaves a gap of 14.
    const QRectF mark(pill.right() - 16 - 30, pill.center().y() - 15, 30, 30);
    WendlowMarkView::paint(painter, mark, WendlowMarkView::Style::glyph());
}
