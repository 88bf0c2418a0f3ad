/*
 * Holds the indicator's state and announces each change through the one signal changed(), which
 * does not say what changed, so a listener compares for itself. The setters and resetLevels() stay
 * silent when nothing differs, while addLevel() signals on each call, even for silence on a flat
 * meter.
 */
#include "Surfaces/IndicatorModel.h"

#include "Surfaces/Brand.h"

#include <cmath>

// The meter starts full of zeros: addLevel() removes a value before it appends one, so the length
// stays at 18.
IndicatorModel::IndicatorModel()
    : m_levels(meterLength, 0.0f)
{
}

void IndicatorModel::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT changed();
}

void IndicatorModel::setMicName(const std::optional<QString> &name)
{
    if (name == m_micName)
        return;
    m_micName = name;
    Q_EMIT changed();
}

void IndicatorModel::resetLevels()
{
    const QList<float> flat(meterLength, 0.0f);
    if (m_levels == flat)
        return;
    m_levels = flat;
    Q_EMIT changed();
}

float IndicatorModel::barValue(float level)
{
    // Written as a negation so that NaN gives 0 too, along with zero and negative levels.
    if (!(level > 0.0f))
        return 0.0f;
    // The root lifts quiet sound: 0.04 gives 0.32 and 0.25 gives 0.8. From about 0.39 upwards the
    // bar is full.
    return std::min(std::sqrt(level) * 1.6f, 1.0f);
}

void IndicatorModel::addLevel(float level)
{
    m_levels.removeFirst();
    m_levels.append(barValue(level));
    Q_EMIT changed();
}

QString IndicatorModel::title() const
{
    return title(m_state, m_micName);
}

QString IndicatorModel::title(State state, const std::optional<QString> &micName)
{
    switch (state) {
    case State::starting:
        return QStringLiteral("Tiko is getting the mic ready");
    case State::listening:
        if (micName && !micName->isEmpty())
            return QStringLiteral("Tiko is listening (%1)").arg(*micName);
        return QStringLiteral("Tiko is listening");
    case State::typing:
        return QStringLiteral("Tiko is writing it down");
    case State::cleanup:
        return QStringLiteral("Tiko is cleaning up your text");
    }
    return {};
}

QColor IndicatorModel::glowColor(State state)
{
    switch (state) {
    case State::starting:
        return QColor(142, 142, 147); // the system grey
    case State::listening:
        return Brand::skyBlue();
    case State::typing:
        return QColor::fromRgbF(0.55f, 0.36f, 0.96f);
    case State::cleanup:
        return Brand::glowOrange();
    }
    return {};
}
