/*
 * Lines up checkable buttons that each paint their part of one joined outline. The button group
 * holds the exclusive choice, and its ids are the positions in the labels and in m_segments, so
 * one index serves current(), setCurrent(), segment() and chosen(). Nothing is checked after
 * construction: current() gives -1 until setCurrent() or a click chooses a segment.
 */
#include "Surfaces/SegmentedControl.h"

#include "Surfaces/Brand.h"
#include "Surfaces/PaintedText.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// One segment; it draws its part of the joined outline.
class Segment : public QAbstractButton, public PaintedText
{
public:
    Segment(const QString &label, bool first, bool last, QWidget *parent)
        : QAbstractButton(parent), m_first(first), m_last(last)
    {
        setText(label);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setFont(Brand::Font::body());
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // A label 40 wide asks for 68 and can be squeezed to 56 before its text would be cut.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 28, metrics.height() + 10};
    }

    // Narrower than its preferred width, a segment keeps its text whole with a little room.
    QSize minimumSizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 10};
    }

    // Must match what paintEvent() draws: the same rectangle, font and textColour().
    QList<PaintedTextRun> paintedText() const override { return {{text(), rect(), font(), textColour()}}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only the outer edges are inset by half a pixel, for a sharp line; the inner ones run to
        // the widget's edge, so that neighbours meet without a gap.
        const QRectF box = QRectF(rect()).adjusted(m_first ? 0.5 : 0, 0.5, m_last ? -0.5 : 0, -0.5);
        const double r = 6;
        QPainterPath outline;
        // The rounded box reaches 6 beyond each inner edge and is then clipped back, which cuts
        // off the corners there. A middle segment 60 wide is built 72 wide and ends up square on
        // both sides; a single segment stays round on both.
        outline.addRoundedRect(box.adjusted(m_first ? 0 : -r, 0, m_last ? 0 : r, 0), r, r);
        QPainterPath clip;
        clip.addRect(box);
        outline = outline.intersected(clip);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.18f);
        painter.fillPath(outline, isChecked() ? Brand::accentColor() : palette().color(QPalette::Button));
        painter.setPen(QPen(line, 1));
        painter.drawPath(outline);
        if (!m_first)
            painter.drawLine(box.topLeft(), box.bottomLeft());
        painter.setPen(textColour());
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            painter.setPen(QPen(Brand::skyBlue(), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
        }
    }

private:
    QColor textColour() const { return isChecked() ? QColor(Qt::white) : palette().color(QPalette::ButtonText); }
    bool m_first;
    bool m_last;
};

} // namespace

SegmentedControl::SegmentedControl(const QStringList &labels, const QString &accessibleName, QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    setAccessibleName(accessibleName);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto *segment = new Segment(labels.at(i), i == 0, i == labels.size() - 1, this);
        // The id is given explicitly, since the group would otherwise hand out negative ids of its
        // own.
        m_group->addButton(segment, i);
        m_segments << segment;
        layout->addWidget(segment);
    }
    m_group->setExclusive(true);
    // idClicked comes from clicks and not from setChecked(), which keeps setCurrent() silent. A
    // click on the segment already chosen emits chosen() again.
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::chosen);
}

int SegmentedControl::current() const
{
    return m_group->checkedId();
}

// An index without a segment is ignored and the choice stays as it was.
void SegmentedControl::setCurrent(int index)
{
    if (QAbstractButton *button = segment(index))
        button->setChecked(true);
}

QAbstractButton *SegmentedControl::segment(int index) const
{
    // value() gives null for an index out of range, such as -1 or 3 with three labels, where at()
    // would assert.
    return m_segments.value(index, nullptr);
}
