/*
 * Forwards the cleanup step to the shared Cleanup object, and reports ready only when its model is
 * downloaded and no reason for unavailability is given.
 */
#include "Session/SharedCleanup.h"

#include "CleanupKit/Cleanup.h"
#include "CleanupKit/CleanupEngine.h"

bool SharedCleanup::isReady() const
{
    const Cleanup &cleanup = Cleanup::shared();
    return cleanup.isDownloaded() && cleanup.unavailableDescription().isEmpty();
}

QFuture<QString> SharedCleanup::clean(const QString &text, const QStringList &terms)
{
    return Cleanup::shared().engine().clean(text, terms);
}
