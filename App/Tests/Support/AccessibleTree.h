#pragma once

#include <QList>
#include <QString>

// What another program shows, read over the accessibility bus as a screen reader reads it.
namespace AccessibleTree {

struct Node
{
    QString role; // the role's name, e.g. "label", "push button", "dialog"
    QString name;
    bool active = false; // a window that has the focus
};

// Every accessible object of the program's windows, depth first; empty while it is not on the
// bus (a Qt program is there with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).
QList<Node> of(qint64 processId);

} // namespace AccessibleTree
