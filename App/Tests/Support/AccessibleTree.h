#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a screen reader sees of this process: its accessibility tree read over the real AT-SPI
// bus by a separate program, while this process keeps answering the bus. Needs the desktop of
// scripts/desktop-session and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 set before the application
// object is made (AccessibleTree::exposeThisProcess() in a static initialiser does that).
namespace AccessibleTree {

struct Element
{
    QString role;
    QString name;
    QString description;
    QStringList states;
};

// Call before the QApplication is made.
bool exposeThisProcess();

// Every element of this process, or an empty list when the bus could not be read in time.
QList<Element> read(int timeoutMs = 20000);
// The same of another program, which must be on the same accessibility bus.
QList<Element> readProcess(qint64 processId, int timeoutMs = 20000);
// The first element with that name, reading until it appears or the time is up.
std::optional<Element> find(const QString &name, int timeoutMs = 20000);

} // namespace AccessibleTree
