/*
 * Builds a row of checkable tool buttons in an exclusive group, where each button's group id is
 * its index in the titles. The group holds the choice, and its click signal is passed on as
 * currentChanged. Colours are written into each segment's style sheet from the palette, at
 * construction and after each palette change.
 */
#include "Pages/SegmentedControl.h"

#include "Surfaces/Brand.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

SegmentedControl::SegmentedControl(const QStringList &titles, const QString &accessibleName, QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    setAccessibleName(accessibleName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group->setExclusive(true);
    for (int i = 0; i < titles.size(); ++i) {
        auto *segment = new QToolButton(this);
        segment->setText(titles[i]);
        segment->setCheckable(true);
        segment->setFont(Brand::Font::callout());
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_group->addButton(segment, i);
        m_segments.append(segment);
        row->addWidget(segment);
    }
    // An exclusive group starts with nothing checked, so the first segment is chosen here. With no
    // titles there is nothing to check, and current() returns -1.
    if (!m_segments.isEmpty())
        m_segments.first()->setChecked(true);
    restyle();
    // idClicked comes from a click and not from setChecked(), so setCurrent() changes the choice
    // without emitting currentChanged.
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::currentChanged);
}

int SegmentedControl::current() const
{
    return m_group->checkedId();
}

void SegmentedControl::setCurrent(int index)
{
    // An index without a segment gives null here and leaves the choice as it is.
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
}

QToolButton *SegmentedControl::segment(int index) const
{
    return m_segments.value(index);
}

// A style sheet takes the palette's colours when it is set, so it is set again when the
// palette changes (a switch between light and dark).
void SegmentedControl::restyle()
{
    for (int i = 0; i < m_segments.size(); ++i) {
        const QString radius = i == 0 ? QStringLiteral("border-top-left-radius: 6px; border-bottom-left-radius: 6px;")
                             : i == m_segments.size() - 1
                                 ? QStringLiteral("border-top-right-radius: 6px; border-bottom-right-radius: 6px;")
                                 : QString();
        // Segments after the first move 1px to the left, so two neighbouring 1px borders overlap
        // into a single line. Of three segments, the first gets rounded left corners, the last
        // rounded right corners and the middle one neither.
        m_segments[i]->setStyleSheet(
            QStringLiteral("QToolButton { padding: 3px 4px; border: 1px solid %3; %1"
                           " margin-left: %2px; background: %4; color: %5; }"
                           "QToolButton:checked { background: %6; color: %7; border-color: %6; }")
                .arg(radius)
                .arg(i == 0 ? 0 : -1)
                .arg(palette().color(QPalette::Mid).name(), palette().color(QPalette::Button).name(),
                     palette().color(QPalette::ButtonText).name(), palette().color(QPalette::Highlight).name(),
                     palette().color(QPalette::HighlightedText).name()));
    }
}

void SegmentedControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}
