/*
 * Keeps the message both as QString and, in UTF-8, as the what() text of std::runtime_error, next
 * to the separate reason and cause.
 */
#include "StoreError.h"

StoreError::StoreError(const QString &message, const QString &reason, Cause cause)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_reason(reason)
    , m_cause(cause)
{
}

QString StoreError::message() const
{
    return m_message;
}

QString StoreError::reason() const
{
    return m_reason;
}

StoreError::Cause StoreError::cause() const
{
    return m_cause;
}
