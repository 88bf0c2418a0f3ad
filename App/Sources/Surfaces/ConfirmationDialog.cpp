#include "Surfaces/ConfirmationDialog.h"

#include "Surfaces/Brand.h"
#include "Surfaces/BrandStyle.h"
#include "Surfaces/ButtonText.h"
#include "Surfaces/FloatingPanel.h"
#include "Surfaces/SoftShadow.h"
#include "Surfaces/TextTone.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ConfirmationDialog::ConfirmationDialog(const Confirmation::Question &question, QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Wendlow"));
    setAccessibleName(question.title);
    setAccessibleDescription(question.message);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24 + shadowMargin, 22 + shadowMargin, 24 + shadowMargin, 20 + shadowMargin);
    column->setSpacing(0);
    m_question = textLabel(question.title, Brand::Font::bodySemibold());
    column->addWidget(m_question);
    column->addSpacing(6);
    m_message = textLabel(question.message, Brand::Font::callout());
    column->addWidget(m_message);
    column->addSpacing(20);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setDefault(true);
    buttons->addWidget(m_cancel);
    m_action = new QPushButton(ButtonText::fromData(question.action), this);
    TextTone::apply(m_action, TextTone::Danger);
    buttons->addWidget(m_action);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_action, &QPushButton::clicked, this, &QDialog::accept);
    m_cancel->setFocus();

    fitToText();
    if (QWidget *top = parent ? parent->window() : nullptr)
        top->installEventFilter(this);
}

QLabel *ConfirmationDialog::textLabel(const QString &text, const QFont &font)
{
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// As wide as the longer of the two texts needs for one line, within the least and the greatest
// width, and as high as the texts then need.
void ConfirmationDialog::fitToText()
{
    const auto lineWidth = [](const QLabel *label) {
        // A pixel or two over the rounded advance, which the label's layout may need.
        return QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2;
    };
    const int buttonsWidth = layout()->itemAt(layout()->count() - 1)->minimumSize().width();
    const int text = std::max({lineWidth(m_question), lineWidth(m_message), buttonsWidth});
    const QMargins margins = layout()->contentsMargins();
    const int width = std::clamp(text, leastTextWidth, greatestTextWidth) + margins.left() + margins.right();
    setFixedSize(width, layout()->totalHeightForWidth(width));
}

QRect ConfirmationDialog::cardRect() const
{
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

QPainterPath ConfirmationDialog::cardShape() const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(cardRect()), cornerRadius, cornerRadius);
    return shape;
}

// The card's shape a little below it, blurred, at the dialog's pixel ratio; made again when the
// size or the ratio changes.
const QImage &ConfirmationDialog::shadow()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_shadow.size() != pixels) {
        const QPainterPath below = QTransform::fromScale(ratio, ratio).map(cardShape().translated(0, 4));
        m_shadow = SoftShadow::of(below, pixels, int(std::lround(6 * ratio)), Qt::black);
        m_shadow.setDevicePixelRatio(ratio);
    }
    return m_shadow;
}

void ConfirmationDialog::paintEvent(QPaintEvent *)
{
    const QPalette colours = palette();
    const bool dark = TextTone::isDark(colours);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(dark ? 0.6 : 0.3);
    painter.drawImage(QPoint(0, 0), shadow());
    painter.setOpacity(1);
    // Raised a shade above the window, as the secondary buttons are.
    painter.fillPath(cardShape(), BrandStyle::secondaryFill(colours));
    // The edge: faint over the light window, where the shadow parts the card, and brighter
    // over the dark one, where a shadow hardly shows.
    QColor edge = colours.color(QPalette::WindowText);
    edge.setAlphaF(dark ? 0.42f : 0.16f);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

void ConfirmationDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Without a compositing manager the shadow's room would show black: the card alone shows.
    FloatingPanel::applyShape(this, cardShape());
}

// Placed before it is shown, so that the window manager is told where it stands rather than
// left to place it.
void ConfirmationDialog::setVisible(bool visible)
{
    if (visible)
        placeOverItsWindow();
    QDialog::setVisible(visible);
}

bool ConfirmationDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible())
        placeOverItsWindow();
    return QDialog::eventFilter(watched, event);
}

// Without a title bar the window manager leaves the place to the dialog: the middle of its
// window, the shadow's room counting as part of the dialog.
void ConfirmationDialog::placeOverItsWindow()
{
    const QWidget *top = parentWidget() ? parentWidget()->window() : nullptr;
    if (!top || !top->isVisible())
        return;
    const QPoint middle = top->mapToGlobal(top->rect().center());
    move(middle - rect().center());
}
