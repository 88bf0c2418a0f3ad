/*
 * Builds the log line from times in seconds, rounded to whole milliseconds (0.0834 becomes "83
 * ms"), and mentions a restart only when there was one.
 */
#include "MicStartReport.h"

#include "MicSpeed.h"

QString MicStartReport::summary() const
{
    QString line = MicSpeed::kind(transport);
    line += QStringLiteral(" mic started in ");
    line += QString::asprintf("%.0f ms", engineStart * 1000);
    line += QStringLiteral(" after ");
    line += QString::asprintf("%.0f ms", setup * 1000);
    line += QStringLiteral(" of setup");
    if (restarted)
        line += QStringLiteral(", restarted once");
    return line;
}
