#include "Pages/SegmentedControl.h"

#include "Surfaces/Brand.h"

#include <QButtonGroup>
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
        const QString radius = i == 0 ? QStringLiteral("border-top-left-radius: 6px; border-bottom-left-radius: 6px;")
                             : i == titles.size() - 1
                                 ? QStringLiteral("border-top-right-radius: 6px; border-bottom-right-radius: 6px;")
                                 : QString();
        segment->setStyleSheet(
            QStringLiteral("QToolButton { padding: 3px 4px; border: 1px solid palette(mid); %1"
                           " margin-left: %2px; background: palette(button); }"
                           "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
                           " border-color: palette(highlight); }")
                .arg(radius)
                .arg(i == 0 ? 0 : -1));
        m_group->addButton(segment, i);
        m_segments.append(segment);
        row->addWidget(segment);
    }
    if (!m_segments.isEmpty())
        m_segments.first()->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::currentChanged);
}

int SegmentedControl::current() const
{
    return m_group->checkedId();
}

void SegmentedControl::setCurrent(int index)
{
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
}

QToolButton *SegmentedControl::segment(int index) const
{
    return m_segments.value(index);
}
