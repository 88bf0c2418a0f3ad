/*
 * Starts the reset on the thread pool and chains a continuation that stores one of two dates by
 * the outcome; the two readers return them.
 */
#include "Services/AccessibilityRepair.h"

#include "Store/Defaults.h"
#include "Utils/Clock.h"
#include "Utils/Log.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace AccessibilityRepair {

std::optional<QDateTime> resetAt()
{
    return Defaults::shared().date(resetAtKey);
}

std::optional<QDateTime> failedAt()
{
    return Defaults::shared().date(failedAtKey);
}

QFuture<bool> run(AccessibilityReset reset)
{
    // The continuation is queued to the application's thread, so blocking that thread on the
    // returned future would never end.
    return QtConcurrent::run([reset] { return reset.run(); })
        .then(QCoreApplication::instance(), [](bool repaired) {
            // A success leaves an older failure date in place, and the reverse.
            Defaults::shared().setDate(repaired ? resetAtKey : failedAtKey, Clock::now());
            qCInfo(logPermissions, "Accessibility repair %s", repaired ? "worked" : "failed");
            return repaired;
        });
}

} // namespace AccessibilityRepair
