/*
 * Draws the floating button's pill and turns a phase into its label, colours, controls and size.
 * State comes in through setState(), which sets up the border fade, stores the phase, updates both
 * buttons and ends in layOut(). That places the buttons and, when the size differs, rebuilds the
 * shadow and emits sizeChanged. The pill's rectangle is worked out from the stored phase and the
 * main button's width, so both must be current before anything asks for it. A click only runs its
 * callback; it changes no state here.
 */
#include "Shell/FloatingBarView.h"

#include "HotkeyKit/ListeningWording.h"
#include "Surfaces/Brand.h"
#include "Surfaces/FloatingPanel.h"
#include "Surfaces/PaintedText.h"
#include "Surfaces/ReduceMotion.h"
#include "Surfaces/SoftShadow.h"
#include "Surfaces/Spinner.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/WendlowMarkView.h"
#include "Utils/Clock.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace {

using Phase = FloatingBarView::Phase;

constexpr int rowPadding = 10;
constexpr int rowSpacing = 6;
constexpr int pillLeading = 6;
constexpr int pillTrailing = 10;
constexpr int pillSpacing = 8;
constexpr int labelSpacing = 8;
constexpr int gripSide = 12;
constexpr int transitionMs = 150;

bool isWorking(Phase phase)
{
    return phase == Phase::transcribing || phase == Phase::cleaning || phase == Phase::inserting;
}

QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}

// Scales the alpha the colour already has: 0.5 scaled by 0.88 gives 0.44.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// The pill's main button: the round icon and the label, all of it clickable.
class MainButton : public QAbstractButton, public PaintedText
{
public:
    explicit MainButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        // The timer only asks for repaints. The spinner is drawn from the monotonic clock, so a
        // late tick skips ahead instead of slowing it down.
        m_spin.setInterval(Spinner::frameMs);
        QObject::connect(&m_spin, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    }

    void setPhase(Phase phase, const QString &label)
    {
        m_phase = phase;
        setText(label);
        // The timer runs in the working phases alone, so an idle or listening bar is not repainted
        // for nothing.
        if (isWorking(phase))
            m_spin.start();
        else
            m_spin.stop();
        update();
    }

    static double labelWidth(const QString &label)
    {
        // Rounded up because widgets have whole-pixel widths: a label 61.2 wide needs 62, and 61
        // would cut its end.
        return std::ceil(QFontMetricsF(Brand::Font::bodySemibold()).horizontalAdvance(label));
    }

    QList<PaintedTextRun> paintedText() const override
    {
        return {{text(), labelRect().toRect(), Brand::Font::bodySemibold(), labelColour()}};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, (height() - FloatingBarView::iconSide) / 2.0, FloatingBarView::iconSide,
                         FloatingBarView::iconSide);
        const QRectF disc(box.center() - QPointF(13, 13), QSizeF(26, 26));
        if (m_phase == Phase::idle) {
            WendlowMarkView::paint(painter, box, WendlowMarkView::Style::icon());
        } else if (m_phase == Phase::listening) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Brand::red());
            painter.drawEllipse(disc);
            Symbol::paint(painter, QStringLiteral("stop.fill"), QRectF(disc.center() - QPointF(6, 6), QSizeF(12, 12)),
                          Qt::white);
        } else {
            // The three working phases share this look; only their labels tell them apart.
            painter.setPen(Qt::NoPen);
            painter.setBrush(Brand::orange());
            painter.drawEllipse(disc);
            Spinner::paint(painter, QRectF(disc.center() - QPointF(7, 7), QSizeF(14, 14)), Qt::white, Clock::monotonicMs());
        }
        painter.setFont(Brand::Font::bodySemibold());
        painter.setPen(labelColour());
        painter.drawText(labelRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, this->text());
    }

private:
    // A disabled button's palette already gives the dimmed text colour.
    // The label says what is happening, so it keeps the primary text colour while the button
    // is disabled (writing it down, cleaning up).
    QColor labelColour() const { return palette().color(QPalette::Active, QPalette::WindowText); }
    // layOut() makes the button exactly icon, gap and label wide, so what is left here is the
    // label's own width.
    QRectF labelRect() const
    {
        const double left = FloatingBarView::iconSide + labelSpacing;
        return {left, 0, width() - left, double(height())};
    }

    Phase m_phase = Phase::idle;
    QTimer m_spin;
};

// The small round cancel control beside the pill.
class CancelButton : public QAbstractButton
{
public:
    explicit CancelButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(FloatingBarView::cancelSide, FloatingBarView::cancelSide);
    }

    void setMaterial(const QColor &material)
    {
        m_material = material;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it within the
        // widget.
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(isDown() ? m_material.darker(110) : m_material);
        painter.setPen(QPen(withAlpha(palette().color(QPalette::WindowText), 0.12), 1));
        painter.drawEllipse(circle);
        Symbol::paint(painter, QStringLiteral("xmark"), QRectF(circle.center() - QPointF(5.5, 5.5), QSizeF(11, 11)),
                      palette().color(QPalette::PlaceholderText));
    }

private:
    // Invalid until setMaterial() is called, which the view does from its constructor through
    // setState().
    QColor m_material;
};

} // namespace

FloatingBarView::FloatingBarView(std::function<void()> toggle, std::function<void()> cancel, QWidget *parent)
    : QWidget(parent), m_toggle(std::move(toggle)), m_cancelAction(std::move(cancel))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    auto *main = new MainButton(this);
    // Held as a plain button; setState() and the palette handler cast the two buttons back to
    // these exact classes, so no other class may be put here.
    m_main = main;
    auto *cancelButton = new CancelButton(this);
    m_cancel = cancelButton;
    m_cancel->setToolTip(cancelLabel().toHtmlEscaped());
    m_cancel->setAccessibleName(cancelLabel());
    connect(m_main, &QAbstractButton::clicked, this, [this] {
        if (m_toggle)
            m_toggle();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_cancelAction)
            m_cancelAction();
    });
    m_transition.setDuration(transitionMs);
    m_transition.setEasingCurve(QEasingCurve::OutCubic);
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    connect(&m_transition, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Gives the fade a valid starting border before the first phase change or paint.
    m_fromBorder = borderColor(m_phase);
    m_fromWidth = borderWidth(m_phase);
    // Needed even if the phase stays the same: it gives the main button its first label and the
    // view its first size.
    setState(Phase::idle, false);
}

QString FloatingBarView::label(Phase phase, bool holdToTalk)
{
    switch (phase) {
    case Phase::idle:
        return QStringLiteral("Dictate");
    case Phase::listening:
        return ListeningWording::label(holdToTalk);
    case Phase::cleaning:
        return QStringLiteral("Cleaning up");
    // Going from transcribing to inserting keeps the label but drops the cancel button, so the
    // view still becomes narrower, by cancelSide + rowSpacing.
    case Phase::transcribing:
    case Phase::inserting:
        return QStringLiteral("Writing it down");
    }
    return {};
}

QString FloatingBarView::help(Phase phase, bool holdToTalk)
{
    if (phase == Phase::listening)
        return ListeningWording::help(holdToTalk);
    // The working phases get this text too, not only idle.
    return QStringLiteral("Wendlow: start dictating where your cursor is");
}

QString FloatingBarView::accessibleLabel(Phase phase, bool holdToTalk)
{
    if (phase == Phase::listening)
        return ListeningWording::accessibilityLabel(holdToTalk);
    return QStringLiteral("Wendlow, dictate");
}

QString FloatingBarView::cancelLabel()
{
    return QStringLiteral("Cancel (nothing is typed)");
}

QString FloatingBarView::gripHelp()
{
    return QStringLiteral("Drag to move");
}

bool FloatingBarView::showsCancel(Phase phase)
{
    // Inserting has no cancel button, whose label promises that nothing is typed.
    return phase == Phase::listening || phase == Phase::transcribing || phase == Phase::cleaning;
}

bool FloatingBarView::mainButtonEnabled(Phase phase)
{
    // While the text is being worked on, a click on the main button does not reach the toggle
    // callback.
    return phase == Phase::idle || phase == Phase::listening;
}

QColor FloatingBarView::borderColor(Phase phase)
{
    if (phase == Phase::listening)
        return withAlpha(Brand::red(), 0.85);
    return withAlpha(Brand::blue(), 0.35);
}

double FloatingBarView::borderWidth(Phase phase)
{
    return phase == Phase::listening ? 2 : 1;
}

void FloatingBarView::setState(Phase phase, bool holdToTalk)
{
    const bool changed = phase != m_phase || holdToTalk != m_holdToTalk;
    if (phase != m_phase) {
        // The border fades from where it stands now.
        const double t = m_transition.state() == QAbstractAnimation::Running ? m_transition.currentValue().toDouble() : 1.0;
        // Must come before stop() and before m_phase is overwritten, as it needs the fade's
        // progress and the old target. If listening is left halfway through its fade from idle,
        // the width stands at 1 + (2 - 1) * 0.5 = 1.5, and the next fade starts there without a
        // jump.
        m_fromBorder = Brand::mix(m_fromBorder, borderColor(m_phase), t);
        m_fromWidth = m_fromWidth + (borderWidth(m_phase) - m_fromWidth) * t;
        m_transition.stop();
        // With reduced motion the animation stays stopped, and paintEvent() then draws the new
        // border at once.
        if (!ReduceMotion::isOn())
            m_transition.start();
    }
    // Stored before layOut() below, which reads the phase through pillRect().
    m_phase = phase;
    m_holdToTalk = holdToTalk;
    auto *main = static_cast<MainButton *>(m_main);
    main->setPhase(phase, label(phase, holdToTalk));
    main->setEnabled(mainButtonEnabled(phase));
    main->setToolTip(help(phase, holdToTalk).toHtmlEscaped());
    main->setAccessibleName(accessibleLabel(phase, holdToTalk));
    m_cancel->setVisible(showsCancel(phase));
    static_cast<CancelButton *>(m_cancel)->setMaterial(material());
    layOut();
    if (changed)
        update();
}

bool FloatingBarView::isAnimating() const
{
    return m_transition.state() == QAbstractAnimation::Running;
}

QSize FloatingBarView::sizeHint() const
{
    return m_size;
}

QRect FloatingBarView::pillRect() const
{
    // Asks the phase, not the cancel button's visibility, which would be false while the window is
    // hidden. Without cancel the pill starts at 10. A main button 100 wide gives a pill of 6 + 100
    // + 8 + 12 + 10 = 136.
    const int left = rowPadding + (showsCancel(m_phase) ? cancelSide + rowSpacing : 0);
    const int width = pillLeading + m_main->width() + pillSpacing + gripSide + pillTrailing;
    return QRect(left, (barHeight - pillHeight) / 2, width, pillHeight);
}

QRect FloatingBarView::gripRect() const
{
    const QRect pill = pillRect();
    // QRect's right() is x + width - 1, hence the first + 1: a pill at 10, 136 wide, puts the grip
    // at 146 - 10 - 12 = 124. For an even pill height, center() lies one pixel above the middle,
    // which the second + 1 makes up for.
    return QRect(pill.right() + 1 - pillTrailing - gripSide, pill.center().y() - gripSide / 2 + 1, gripSide, gripSide);
}

QPainterPath FloatingBarView::shape() const
{
    // The outline of what is solid: the pill and, when shown, the cancel circle, without the soft
    // shadow. It follows the button's geometry, so it is right only after layOut().
    QPainterPath path = capsule(QRectF(pillRect()));
    if (showsCancel(m_phase))
        path.addEllipse(QRectF(m_cancel->geometry()));
    return path.simplified();
}

void FloatingBarView::layOut()
{
    const int buttonWidth = iconSide + labelSpacing + int(MainButton::labelWidth(m_main->text()));
    // Resized before pillRect() is called, since the pill's width is built from this button's
    // width.
    m_main->setFixedSize(buttonWidth, iconSide);
    m_cancel->move(rowPadding, (barHeight - cancelSide) / 2);
    const QRect pill = pillRect();
    m_main->move(pill.x() + pillLeading, pill.y() + (pillHeight - iconSide) / 2);
    const QSize size(pill.x() + pill.width() + rowPadding, barHeight);
    // The buttons are in place by now; with the size unchanged, the shadow is kept and no signal
    // goes out.
    if (size == m_size)
        return;
    // Stored before the signal, so a receiver that asks sizeHint() gets the new size.
    m_size = size;
    setFixedSize(size);
    QPainterPath shadow = capsule(QRectF(pill).translated(0, 2));
    // Made once for each new size and kept, so the frames of a fade only draw the image. It is
    // black here; paintEvent() thins it to 0.18.
    m_shadow = SoftShadow::of(shadow, size, 3, Qt::black);
    updateGeometry();
    Q_EMIT sizeChanged(size);
}

QColor FloatingBarView::material() const
{
    // A translucent fill where a compositor blends it, an opaque one under a mask otherwise.
    return withAlpha(palette().color(QPalette::Window), FloatingPanel::hasCompositor() ? 0.88 : 1.0);
}

void FloatingBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(0.18);
    painter.drawImage(0, 0, m_shadow);
    // Without this reset the pill, border and grip would be drawn as faint as the shadow.
    painter.setOpacity(1.0);

    const QRectF pill(pillRect());
    painter.fillPath(capsule(pill), material());

    // Outside a fade the animation's value is not used: 1 gives exactly the current phase's
    // border.
    const double t = isAnimating() ? m_transition.currentValue().toDouble() : 1.0;
    const QColor border = Brand::mix(m_fromBorder, borderColor(m_phase), t);
    const double width = m_fromWidth + (borderWidth(m_phase) - m_fromWidth) * t;
    // Stroked inside the capsule's edge.
    painter.setPen(QPen(border, width));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so a border 2 wide is inset by 1 to keep its outer half within
    // the pill.
    painter.drawPath(capsule(pill.adjusted(width / 2, width / 2, -width / 2, -width / 2)));

    QColor tertiary = palette().color(QPalette::WindowText);
    tertiary.setAlphaF(0.3f);
    Symbol::paint(painter, QStringLiteral("line.3.horizontal"), QRectF(gripRect()), tertiary);
}

bool FloatingBarView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The grip is painted, not a child widget, so its tip is served here; the two buttons get
        // their own tool tip events. Passing the grip's rectangle makes the tip go away once the
        // pointer leaves it.
        auto *help = static_cast<QHelpEvent *>(event);
        if (gripRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), gripHelp().toHtmlEscaped(), this, gripRect());
        else
            QToolTip::hideText();
        return true;
    }
    // The cancel button keeps a copy of the colour and has to be given the new one, while the pill
    // reads the palette at each paint. The event can arrive before the constructor has made the
    // button.
    if (event->type() == QEvent::PaletteChange && m_cancel)
        static_cast<CancelButton *>(m_cancel)->setMaterial(material());
    return QWidget::event(event);
}
