#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The tone styles of the start and stop moments, their stored choice and the tone volume.
class SoundStyle
{
public:
    enum Value { chime, pop, click, bell, droplet };
    enum class Moment { start, stop };

    static constexpr auto startKey = "soundStart";
    static constexpr auto stopKey = "soundStop";
    static constexpr auto volumeKey = "soundVolume";
    static constexpr auto cancelTone = "wendlow-cancel";

    constexpr SoundStyle(Value value) : m_value(value) {}

    static QList<SoundStyle> allCases() { return {chime, pop, click, bell, droplet}; }
    static std::optional<SoundStyle> fromRawValue(const QString &raw);

    Value value() const { return m_value; }
    QString rawValue() const;
    QString displayName() const;
    QString startTone() const;
    QString stopTone() const;
    bool operator==(const SoundStyle &) const = default;

    // The tone file in the application's "Sounds" resources, or none when it is missing.
    static std::optional<QUrl> url(const QString &toneName);
    // The style a moment plays now; none when it is off. A start tone that is off silences both.
    static std::optional<SoundStyle> current(Moment moment);
    static void apply(std::optional<SoundStyle> start, std::optional<SoundStyle> stop, bool differentStop);
    // Within 0.1 to 1.0; 0.7 when unset or not a number.
    static float volume();
    // Plays the start tone of one style at once and the stop tone of the other 0.7 s later.
    static void preview(std::optional<SoundStyle> start, std::optional<SoundStyle> stop);

private:
    static std::optional<SoundStyle> saved(Moment moment);

    Value m_value;
};
