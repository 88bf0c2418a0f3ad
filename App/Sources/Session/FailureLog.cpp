/*
 * Turns a captured exception into one critical log line by rethrowing it, the standard way to read
 * an exception_ptr; the failure goes no further.
 */
#include "Session/FailureLog.h"

#include "Utils/Log.h"

namespace FailureLog {

void log(const QString &what, const std::exception_ptr &failure)
{
    QString cause;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        cause = QString::fromUtf8(error.what());
    } catch (...) {
        cause = QStringLiteral("an error of unknown type");
    }
    qCCritical(logDictation).noquote() << what + QStringLiteral(": ") + cause;
}

} // namespace FailureLog
