/*
 * Counts cores from the CPU topology in sysfs, and falls back to the standard library's thread
 * count when that yields none.
 */
#include "PhysicalCores.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <thread>

int PhysicalCores::count()
{
    QSet<QString> cores;
    const QDir cpus(QStringLiteral("/sys/devices/system/cpu"));
    const QStringList entries = cpus.entryList({QStringLiteral("cpu[0-9]*")}, QDir::Dirs);
    for (const QString &cpu : entries) {
        QFile package(cpus.filePath(cpu + QStringLiteral("/topology/physical_package_id")));
        QFile core(cpus.filePath(cpu + QStringLiteral("/topology/core_id")));
        if (!package.open(QIODevice::ReadOnly) || !core.open(QIODevice::ReadOnly))
            continue;
        // Two hyper-threads of core 3 in package 0 both give "0:3", which the set keeps once.
        cores.insert(QString::fromLatin1(package.readAll().trimmed() + ':' + core.readAll().trimmed()));
    }
    const int fromTopology = static_cast<int>(cores.size());
    const int online = static_cast<int>(std::thread::hardware_concurrency());
    // With 8 cores found and 4 usable threads the result is 4. A thread count of 0 means unknown
    // and must not cap.
    if (fromTopology > 0)
        return online > 0 ? std::min(fromTopology, online) : fromTopology;
    return std::max(1, online);
}
