#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The repair of an accessibility grant that stays off although the user allowed it, and the
// rule that tells where that repair stands.
//
// This desktop keeps no grant per application: accessibility is the X11 input extensions and
// the accessibility bus switched on (org.a11y.Status IsEnabled). The repair therefore switches
// the bus on again and counts as done only when a fresh reading of the trust check says yes;
// a call that was answered but changed nothing is a failure. Both the switch and the reading
// may wait for the bus: run() belongs on a worker thread.
class AccessibilityReset
{
public:
    enum class Stage { askFirst, offerFix, afterReset, resetFailed };

    // Sets IsEnabled; true when the bus answered.
    using Setter = std::function<bool(bool enabled)>;
    // Reads the trust check afresh.
    using Reader = std::function<bool()>;

    // Seconds a repair, or a failed one, counts as recent.
    static constexpr double rememberFor = 600;

    // Empty parts are the real ones: AccessibilityAccess::setBusEnabled and isTrusted.
    explicit AccessibilityReset(Setter setter = {}, Reader reader = {});

    bool run() const;

    // What the user can still do by hand after a failed repair.
    static QString manualSteps();

    // The newer of a recent repair and a recent failure wins, a tie counts as a repair; with
    // neither, offerFix once the prompt was shown, else askFirst.
    static Stage stage(bool promptShown, const std::optional<QDateTime> &resetAt,
                       const std::optional<QDateTime> &failedAt, const QDateTime &now);
    // Less than rememberFor seconds before now; a date after now counts as recent.
    static bool isRecent(const std::optional<QDateTime> &date, const QDateTime &now);

private:
    Setter m_setter;
    Reader m_reader;
};
