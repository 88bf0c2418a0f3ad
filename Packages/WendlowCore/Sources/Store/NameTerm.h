/*
 * Ties a term and the date it was added to the store: the class names its entity and binds its
 * values to a statement, and both properties have change signals.
 */
#pragma once

#include "StoredRecord.h"
#include "Utils/Clock.h"

#include <QDateTime>
#include <QString>

// One name or term of the vocabulary.
class NameTerm : public StoredRecord
{
    Q_OBJECT
    Q_PROPERTY(QString term READ term WRITE setTerm NOTIFY termChanged)
    Q_PROPERTY(QDateTime dateAdded READ dateAdded WRITE setDateAdded NOTIFY dateAddedChanged)

public:
    explicit NameTerm(const QString &term, const QDateTime &dateAdded = Clock::now());

    // Static, so that the entity can be had without a record; entity() gives the same one through
    // the base class.
    static const StoreEntity &storeEntity();
    const StoreEntity &entity() const override { return storeEntity(); }
    void bindValues(SqliteStatement &statement) const override;

    QString term() const { return m_term; }
    void setTerm(const QString &term);
    QDateTime dateAdded() const { return m_dateAdded; }
    void setDateAdded(const QDateTime &date);

Q_SIGNALS:
    void termChanged();
    void dateAddedChanged();

private:
    QString m_term;
    QDateTime m_dateAdded;
};
