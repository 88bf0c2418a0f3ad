/*
 * Compares each pair of shown buttons and combo boxes once, in window coordinates so that controls
 * of different parents can be measured against each other. Two rules run on a pair independently:
 * one on the heights of framed push buttons, one on the centres of controls that stand in one row.
 * A pair that breaks both is therefore listed twice, each time under the path of the control that
 * came first.
 */
#include "ButtonRows.h"

#include "Surfaces/HelpLink.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>

namespace {

// Middles this close count as one line for the height rule.
constexpr int sameLine = 3;
// Centres this far apart or less share their line: a pixel of rounding.
constexpr double sameCentre = 1.0;

QRect placeInWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

double centre(const QRect &rect)
{
    // Kept in halves, which QRect::center() rounds away: top 10 and height 25 give 22.5, where
    // center() gives 22.
    return rect.top() + rect.height() / 2.0;
}

// A help mark belongs to the line of its title, not to the row of controls beside it.
bool isControl(const QWidget *widget)
{
    return (qobject_cast<const QAbstractButton *>(widget) && !qobject_cast<const HelpLink *>(widget))
        || qobject_cast<const QComboBox *>(widget);
}

bool isFramedPushButton(const QWidget *widget)
{
    const auto *button = qobject_cast<const QPushButton *>(widget);
    return button && !button->isFlat();
}

// Side by side, their heights overlapping by half the taller one's or more (a button beside a
// tall one, under a title, is not in its row); neither inside the other.
bool inOneRow(const QWidget *one, const QRect &a, const QWidget *other, const QRect &b)
{
    // The ranges include their last pixel, so sharing a single column already means the two are
    // not side by side. An ancestor is ruled out because its rectangle says nothing about a row
    // with its own child.
    if (one->isAncestorOf(other) || other->isAncestorOf(one) || (a.left() <= b.right() && b.left() <= a.right()))
        return false;
    // bottom() is the last row inside the rectangle, hence the 1. Rows 0 to 29 and 20 to 39 share
    // 10; doubled that is 20, less than the taller height of 30, so they are not in one row.
    // Rectangles apart vertically give zero or less and fail too.
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    return overlap * 2 >= std::max(a.height(), b.height());
}

QString text(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && !button->text().isEmpty())
        return button->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    return widget->accessibleName();
}

} // namespace

namespace ButtonRows {

QList<LayoutFault> find(QWidget *root)
{
    QList<const QWidget *> controls;
    for (QWidget *widget : LayoutFault::shownWidgets(root)) {
        if (isControl(widget))
            controls << widget;
    }
    QList<LayoutFault> faults;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QWidget *one = controls.at(i);
        const QRect a = placeInWindow(one);
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget *other = controls.at(j);
            const QRect b = placeInWindow(other);
            const QString both = text(one) + QStringLiteral(" / ") + text(other);
            // inOneRow() is not asked here: framed push buttons at one level are compared however
            // far apart they stand. Tops at 0 with heights 30 and 36 have middles 14 and 17, just
            // within `sameLine`.
            if (isFramedPushButton(one) && isFramedPushButton(other) && a.height() != b.height()
                && std::abs(a.center().y() - b.center().y()) <= sameLine)
                faults << LayoutFault{QStringLiteral("buttons side by side in one row differ in height"),
                                      LayoutFault::objectPath(one), both,
                                      QStringLiteral("%1 high beside %2 high (%3)")
                                          .arg(a.height())
                                          .arg(b.height())
                                          .arg(LayoutFault::objectPath(other)),
                                      {}};
            // Exactly one pixel passes: equal tops with heights 30 and 32 give centres 15 and 16.
            if (inOneRow(one, a, other, b) && std::abs(centre(a) - centre(b)) > sameCentre)
                faults << LayoutFault{QStringLiteral("controls side by side in one row do not share their centre"),
                                      LayoutFault::objectPath(one), both,
                                      QStringLiteral("centre at y %1 (%2 at %3,%4) beside one at y %5 (%6 at %7,%8: %9)")
                                          .arg(centre(a))
                                          .arg(LayoutFault::size(a.size()))
                                          .arg(a.x())
                                          .arg(a.y())
                                          .arg(centre(b))
                                          .arg(LayoutFault::size(b.size()))
                                          .arg(b.x())
                                          .arg(b.y())
                                          .arg(LayoutFault::objectPath(other)),
                                      {}};
        }
    }
    return faults;
}

} // namespace ButtonRows
