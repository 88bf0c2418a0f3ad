#include "Settings/SettingsColumn.h"

#include <QHBoxLayout>
#include <QWidget>

QWidget *SettingsColumn::atLeadingEdge(QWidget *control, int width)
{
    auto *holder = new QWidget(control->parentWidget());
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(control, 0, Qt::AlignVCenter);
    line->addStretch(1);
    holder->setFixedWidth(width);
    return holder;
}
