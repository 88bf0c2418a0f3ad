#pragma once

#include <optional>

// How long a notice stays: the duration counted in steps of a quarter second, only while the
// pointer is not over it.
class NoticeCountdown
{
public:
    static constexpr double step = 0.25;
    static constexpr double plainSeconds = 8;
    static constexpr double actionSeconds = 20;

    static double duration(bool hasAction, std::optional<double> given)
    {
        return given.value_or(hasAction ? actionSeconds : plainSeconds);
    }

    explicit NoticeCountdown(double seconds)
        : m_duration(seconds)
    {
    }

    bool finished() const { return m_elapsed >= m_duration; }
    // One quarter-second step; hovering pauses the count without restarting it.
    void tick(bool hovered)
    {
        if (!hovered)
            m_elapsed += step;
    }
    double elapsed() const { return m_elapsed; }

private:
    double m_duration;
    double m_elapsed = 0;
};
