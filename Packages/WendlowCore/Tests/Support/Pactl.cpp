/*
 * Waits up to ten seconds; a timeout, failed start or non-zero exit all give empty text.
 */
#include "Pactl.h"

#include <QProcess>

QString pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
