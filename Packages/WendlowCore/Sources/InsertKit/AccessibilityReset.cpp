/*
 * Switches the accessibility bus on again, judges the result by a fresh trust check, and derives
 * from two timestamps which stage the repair has reached.
 */
#include "AccessibilityReset.h"

#include "AccessibilityAccess.h"

AccessibilityReset::AccessibilityReset(Setter setter, Reader reader)
    : m_setter(setter ? std::move(setter) : Setter(&AccessibilityAccess::setBusEnabled))
    , m_reader(reader ? std::move(reader) : Reader(&AccessibilityAccess::isTrusted))
{
}

bool AccessibilityReset::run() const
{
    // The answer to the switch proves nothing: only what the bus says afterwards counts.
    m_setter(true);
    return m_reader();
}

QString AccessibilityReset::manualSteps()
{
    return QStringLiteral("That didn’t work. Make sure you are in an X11 session with your desktop’s "
                          "accessibility support on, then log out and back in.");
}

bool AccessibilityReset::isRecent(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date || !date->isValid())
        return false;
    // The limit itself is outside: 599 seconds ago is recent, 600 is not. A later date gives a
    // negative span, which is below the limit too.
    return date->msecsTo(now) < qint64(rememberFor * 1000);
}

AccessibilityReset::Stage AccessibilityReset::stage(bool promptShown, const std::optional<QDateTime> &resetAt,
                                                    const std::optional<QDateTime> &failedAt, const QDateTime &now)
{
    const bool reset = isRecent(resetAt, now);
    const bool failed = isRecent(failedAt, now);
    // With a reset 100 seconds ago and a failure 50 seconds ago the failure wins; had the failure
    // been 700 seconds ago, only the reset would count.
    if (reset && failed)
        return *resetAt >= *failedAt ? Stage::afterReset : Stage::resetFailed;
    if (reset)
        return Stage::afterReset;
    if (failed)
        return Stage::resetFailed;
    return promptShown ? Stage::offerFix : Stage::askFirst;
}
