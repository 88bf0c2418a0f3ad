#pragma once

#include "Surfaces/IndicatorModel.h"

#include <QFuture>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

struct TypingSpot;
class QWidget;

// The recording indicator: a small dark pill above all windows while a dictation runs, next to
// the typing spot of the focused application or at the bottom centre of the pointer's screen.
// It never takes focus, lets the pointer through and is skipped by screen readers.
namespace Indicator {

using State = IndicatorModel::State;

enum class Position { nearTyping, bottom };
inline constexpr auto positionKey = "indicatorPosition";

namespace PositionChoice {
// "bottom" gives bottom; anything else, or nothing, gives nearTyping.
Position current();
QString rawValue(Position position);
} // namespace PositionChoice

// Where the typing spot is read when the pill shows from hidden.
using SpotSource = std::function<QFuture<std::optional<TypingSpot>>()>;

// `spot` reads the typing spot (tests and pictures give one of their own); none: the focused
// application's (TypingSpot::current()).
void show(State state, const std::optional<QString> &microphone = std::nullopt, const SpotSource &spot = {});
void level(float value);
void hide();

QSize pillSize();
IndicatorModel &model();

// For tests: the panel when it exists and the spot it is anchored to.
QWidget *panel();
std::optional<TypingSpot> anchoredSpot();
bool isFollowing();

} // namespace Indicator
