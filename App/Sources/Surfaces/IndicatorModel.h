#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// What the recording indicator shows: the step of the dictation, the microphone's name and
// the level meter's last 18 values.
class IndicatorModel : public QObject
{
    Q_OBJECT

public:
    enum class State { starting, listening, typing, cleanup };
    static constexpr int meterLength = 18;

    IndicatorModel();

    State state() const { return m_state; }
    void setState(State state);
    std::optional<QString> micName() const { return m_micName; }
    void setMicName(const std::optional<QString> &name);
    QList<float> levels() const { return m_levels; }
    void resetLevels();
    // Drops the oldest value and appends min(√level × 1.6, 1).
    void addLevel(float level);

    QString title() const;
    static QString title(State state, const std::optional<QString> &micName);
    static QColor glowColor(State state);
    static bool showsMeter(State state) { return state == State::starting || state == State::listening; }
    static float barValue(float level);

Q_SIGNALS:
    void changed();

private:
    State m_state = State::listening;
    std::optional<QString> m_micName;
    QList<float> m_levels;
};
