/*
 * Lays the step's text out in a label and paints the numbered disc itself, in the left margin that
 * the layout keeps free. The disc's position is worked out from the label's geometry and font at
 * each paint, so it follows layout and font changes.
 */
#include "Pages/HowToRow.h"

#include "Surfaces/Brand.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int discSide = 22;
constexpr int spacing = 10;

// Used both for measuring and for drawing, so the computed baseline fits the number that is
// painted.
QFont numberFont()
{
    QFont font = Brand::Font::callout();
    font.setBold(true);
    return font;
}

} // namespace

HowToRow::HowToRow(int number, const QString &text, QWidget *parent)
    : QWidget(parent), m_number(number)
{
    auto *row = new QHBoxLayout(this);
    // The left margin is 22 + 10 = 32 pixels: the disc and the gap before the text.
    row->setContentsMargins(discSide + spacing, 0, 0, 0);
    m_label = new QLabel(text, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(Brand::Font::body());
    row->addWidget(m_label);
    // Leaves room for the whole disc when the text is a single, lower line.
    setMinimumHeight(discSide);
}

void HowToRow::paintEvent(QPaintEvent *)
{
    // The number's baseline lines up with the text's first baseline.
    const QFontMetrics text(m_label->font());
    const double baseline = m_label->geometry().top() + m_label->contentsMargins().top() + text.ascent();
    const QFontMetrics number(numberFont());
    // The number is centred in the disc, so half the spare height is taken off as well. With a
    // baseline of 20, an ascent of 12 and a height of 16 the top is 20 - 12 - 3 = 5. A negative
    // result becomes 0, which keeps the disc inside the row at the cost of exact alignment.
    const double top = std::max(0.0, baseline - number.ascent() - (discSide - number.height()) / 2.0);
    const QRectF disc(0, top, discSide, discSide);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = palette().color(QPalette::WindowText);
    faint.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faint);
    painter.drawEllipse(disc);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(numberFont());
    painter.drawText(disc, Qt::AlignCenter, QString::number(m_number));
}
