/*
 * Holds a flag and a cause for the whole process. They are set separately: refused() records the
 * cause and logs it but leaves the flag as it is.
 */
#include "Services/HistoryStore.h"

#include "Store/StoreError.h"
#include "Utils/Log.h"

namespace HistoryStore {

namespace {
bool temporary = false;
Why reason = Why::unusable;
}

bool isTemporary()
{
    return temporary;
}

void setTemporary(bool value)
{
    temporary = value;
}

Why why()
{
    return reason;
}

void refused(const StoreError &error)
{
    // Causes other than a missing place count as unusable.
    reason = error.cause() == StoreError::Cause::placeMissing ? Why::placeMissing : Why::unusable;
    // A reason "locked" becomes " (locked)"; an empty one adds nothing.
    const QString why = error.reason().isEmpty() ? QString() : QStringLiteral(" (") + error.reason() + QLatin1Char(')');
    qCWarning(logStore).noquote() << QStringLiteral("The store could not be opened%1: history is kept in memory only this run")
                                         .arg(why);
    qCDebug(logStore).noquote() << error.message();
}

} // namespace HistoryStore
