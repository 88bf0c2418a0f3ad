#pragma once

#include "Surfaces/NoticeView.h"

#include <QString>

#include <functional>
#include <optional>

// The one transient message outside the application's windows: a dark strip near the top of
// the screen under the pointer that never takes focus, counts down while the pointer is not
// over it, is announced to screen readers and is kept as the last notice.
namespace Notice {

using Action = NoticeView::Action;

void show(const QString &message, std::optional<Action> action = std::nullopt,
          std::optional<double> seconds = std::nullopt, std::optional<QString> supportText = std::nullopt);

// Runs `seen` once the notice shown now has been seen: its time ran out on the screen, or the
// user closed it or took its action. Never when another notice replaces it first, or the
// program ends while it shows.
void whenSeen(std::function<void()> seen);

// The notice shown now, if any.
NoticeView *current();

// Tests drive the countdown by hand: with manual ticks on, the quarter-second timer stops and
// tick() advances the shown notice's countdown by one step.
void setManualTicks(bool manual);
void tick();

} // namespace Notice
