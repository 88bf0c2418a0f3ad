#include "ProcessTable.h"

#include <QFile>

namespace ProcessTable {

std::optional<qint32> parent(qint32 pid)
{
    if (pid <= 0)
        return std::nullopt;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
    const QByteArray stat = file.read(4096);
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(end + 1).simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qint32 value = fields.at(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace ProcessTable
