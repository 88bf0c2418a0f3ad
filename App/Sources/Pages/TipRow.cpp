/*
 * Lays out a word-wrapping label behind a left margin and paints a dot into that margin, placed by
 * the metrics of the label's font.
 */
#include "Pages/TipRow.h"

#include "Surfaces/Brand.h"
#include "Surfaces/Emphasis.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int dotSide = 5;
constexpr int spacing = 10;

} // namespace

TipRow::TipRow(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // The margin of 5 + 10 = 15 keeps the text clear of the dot.
    row->setContentsMargins(dotSide + spacing, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setFont(Brand::Font::body());
    Emphasis::apply(m_label, text);
    row->addWidget(m_label);
}

void TipRow::paintEvent(QPaintEvent *)
{
    // The dot's bottom sits 3 points above the first line's baseline.
    const QFontMetrics metrics(m_label->font());
    const double baseline = m_label->geometry().top() + m_label->contentsMargins().top() + metrics.ascent();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::PlaceholderText));
    // The rectangle starts at its top edge: with the baseline at 12 it spans 4 to 9, which leaves
    // the 3 points.
    painter.drawEllipse(QRectF(0, baseline - 3 - dotSide, dotSide, dotSide));
}
