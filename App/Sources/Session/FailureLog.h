#pragma once

#include <QString>

#include <exception>

namespace FailureLog {

// Logs what failed and the cause in the failure's own words. The recorder's and the recogniser's
// failures carry no dictated text.
void log(const QString &what, const std::exception_ptr &failure);

} // namespace FailureLog
