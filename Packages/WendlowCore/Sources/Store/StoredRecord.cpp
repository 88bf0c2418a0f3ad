/*
 * Passes a record's changes to its context, if it has one, before any signal goes out, so that
 * listeners run after the context was told.
 */
#include "StoredRecord.h"

#include "ModelContext.h"

StoredRecord::StoredRecord(const QUuid &id)
    : m_id(id)
{
}

void StoredRecord::setId(const QUuid &id)
{
    if (id == m_id)
        return;
    // Kept because the context is told after m_id has changed and could not learn the former id
    // from the record.
    const QUuid old = m_id;
    m_id = id;
    if (m_context)
        m_context->recordIdChanged(this, old);
    Q_EMIT idChanged();
    didChange();
}

void StoredRecord::didChange()
{
    if (m_context)
        m_context->recordChanged(this);
    Q_EMIT changed();
}
