#pragma once

#include <QList>
#include <QString>

#include <optional>

// The time-left estimate of a running download, from its progress over the last 8 seconds.
// One value per download, owned by its caller, started empty.
class TimeRemaining
{
public:
    struct Sample
    {
        double time = 0;     // seconds on a monotonic clock
        double fraction = 0; // 0 to 1
    };

    QList<Sample> samples;

    // Records progress `fraction` at `time`. A fall of more than 0.2 starts the estimate again;
    // a smaller fall is ignored.
    void record(double fraction, double time);
    // Seconds left, once progress has risen over at least 3 seconds of the window.
    std::optional<double> seconds() const;
    // The wording of seconds(), or "Estimating time left…" while there is none.
    QString text() const;

    static QString describe(double seconds);
};
