#include "StoreError.h"

StoreError::StoreError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

QString StoreError::message() const
{
    return m_message;
}
