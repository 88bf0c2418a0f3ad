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

// The result arrives once the date is stored.
QFuture<bool> run();

// Tests put a reset with stand-in bus calls in place of the real one (none restores it).
void setResetForTesting(std::optional<AccessibilityReset> reset);

} // namespace AccessibilityRepair
