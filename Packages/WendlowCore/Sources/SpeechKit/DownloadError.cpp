/*
 * Writes an error and, by recursion, the chain of causes under it as one log line.
 */
#include "DownloadError.h"

QString DownloadError::description() const
{
    // Indexed by the Domain value, so the order must match that enum.
    static const char *const names[] = {"network", "http", "offline", "file", "posix",
                                        "verification", "cancelled", "address", "refusedCopies"};
    QString text = QStringLiteral("%1 %2").arg(QLatin1String(names[int(domain)])).arg(code);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    if (underlying)
        text += QStringLiteral(" ← ") + underlying->description();
    return text;
}
