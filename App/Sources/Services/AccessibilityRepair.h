#pragma once

#include "InsertKit/AccessibilityReset.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <optional>

// The accessibility repair of this application: runs the reset on a worker, so the bus is
// never waited for on the main thread, and remembers on the main thread when it last worked or
// failed. The two dates are written only here and never removed; they stop counting after
// AccessibilityReset::rememberFor seconds.
namespace AccessibilityRepair {

inline const QString resetAtKey = QStringLiteral("WendlowAccessibilityResetAt");
inline const QString failedAtKey = QStringLiteral("WendlowAccessibilityResetFailedAt");

// Absent, or a value that is not a date: none.
std::optional<QDateTime> resetAt();
std::optional<QDateTime> failedAt();

// Runs `reset` (tests give one with stand-in bus calls); the result arrives once the date is
// stored.
QFuture<bool> run(AccessibilityReset reset = AccessibilityReset());

} // namespace AccessibilityRepair
