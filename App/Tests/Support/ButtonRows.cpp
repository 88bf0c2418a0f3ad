#include "ButtonRows.h"

#include <QPushButton>

#include <cstdlib>

namespace {

// Middles this close count as one line: a button one pixel lower is still in the row.
constexpr int sameLine = 3;

QRect placeInWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

} // namespace

namespace ButtonRows {

QList<LayoutFault> find(QWidget *root)
{
    QList<const QPushButton *> buttons;
    for (QWidget *widget : LayoutFault::shownWidgets(root)) {
        if (const auto *button = qobject_cast<const QPushButton *>(widget); button && !button->isFlat())
            buttons << button;
    }
    QList<LayoutFault> faults;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QRect one = placeInWindow(buttons.at(i));
        for (qsizetype j = i + 1; j < buttons.size(); ++j) {
            const QRect other = placeInWindow(buttons.at(j));
            if (one.height() == other.height() || std::abs(one.center().y() - other.center().y()) > sameLine)
                continue;
            faults << LayoutFault{QStringLiteral("buttons side by side in one row differ in height"),
                                  LayoutFault::objectPath(buttons.at(i)),
                                  buttons.at(i)->text() + QStringLiteral(" / ") + buttons.at(j)->text(),
                                  QStringLiteral("%1 high beside %2 high (%3)")
                                      .arg(one.height())
                                      .arg(other.height())
                                      .arg(LayoutFault::objectPath(buttons.at(j))),
                                  {}};
        }
    }
    return faults;
}

} // namespace ButtonRows
