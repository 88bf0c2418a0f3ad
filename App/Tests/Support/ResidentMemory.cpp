/*
 * Reads this process's memory figures from Linux's /proc. peak() gives the kernel's high-water
 * mark, so a measurement calls resetPeak(), does its work and then reads peak().
 */
#include "ResidentMemory.h"

#include <QByteArray>
#include <QFile>

namespace ResidentMemory {

namespace {

// Cuts the number out of a line such as "VmRSS: 20480 kB" and turns it into MiB, here 20.0. A
// missing file or field gives 0.
double statusMib(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

double now()
{
    return statusMib("VmRSS");
}

double peak()
{
    return statusMib("VmHWM");
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace ResidentMemory
