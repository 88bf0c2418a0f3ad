/*
 * Keeps a sliding window of progress samples and extends its average speed to the end of the
 * download. record() maintains the window, seconds() works from its first and last samples only,
 * and text() puts the result into words.
 */
#include "TimeRemaining.h"

#include <cmath>

void TimeRemaining::record(double fraction, double time)
{
    if (!samples.isEmpty() && fraction < samples.last().fraction) {
        if (samples.last().fraction - fraction > 0.2)
            samples.clear();
        else
            return;
    }
    samples.append({time, fraction});
    samples.removeIf([time](const Sample &s) { return time - s.time > 8.0; });
}

std::optional<double> TimeRemaining::seconds() const
{
    if (samples.isEmpty())
        return std::nullopt;
    const Sample first = samples.first();
    const Sample last = samples.last();
    if (last.time - first.time < 3.0 || !(first.fraction < last.fraction))
        return std::nullopt;
    // The check above makes the rate positive. From 0.2 to 0.4 in 4 seconds it is 0.05 per second,
    // so 0.6 / 0.05 = 12 seconds are left.
    const double rate = (last.fraction - first.fraction) / (last.time - first.time);
    return (1.0 - last.fraction) / rate;
}

QString TimeRemaining::text() const
{
    const auto left = seconds();
    return left ? describe(*left) : QStringLiteral("Estimating time left…");
}

QString TimeRemaining::describe(double s)
{
    const auto whole = [](double x) { return QString::number(qint64(std::round(x))); };
    if (s < 10)
        return QStringLiteral("Almost done");
    // Rounds to the nearest ten: 34 reads as 30, and the bound of 55 keeps "60 seconds" from
    // appearing.
    if (s < 55)
        return QStringLiteral("About %1 seconds left").arg(qint64(std::round(s / 10)) * 10);
    if (s < 90)
        return QStringLiteral("About a minute left");
    if (s < 3600)
        return QStringLiteral("About %1 minutes left").arg(whole(s / 60));
    if (s / 3600 < 1.5)
        return QStringLiteral("About an hour left");
    return QStringLiteral("About %1 hours left").arg(whole(s / 3600));
}
