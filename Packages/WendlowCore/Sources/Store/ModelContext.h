#pragma once

#include "Utils/WriteFailure.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>

class SqliteDatabase;
class StoredRecord;
struct StoreEntity;

// The records of one store as the application sees them (main thread only). A context hands
// out one object per stored record, so all holders share it; inserts, field changes and
// deletions stay pending until save() writes them in one transaction. Fetches see the pending
// state: inserted records are included, deleted ones left out.
class ModelContext : public QObject
{
    Q_OBJECT

public:
    explicit ModelContext(std::shared_ptr<SqliteDatabase> database, QObject *parent = nullptr);
    ~ModelContext() override;

    // Takes ownership of a new record. A record with the id of one already in the context
    // replaces it, so one record per id is kept. False for a record of another context.
    bool insert(StoredRecord *record);
    // Deletes the record from the store at the next save; the object stays valid.
    void remove(StoredRecord *record);

    // Every record of a type, in stored order and then the pending inserts; none when the
    // store cannot be read.
    template <typename T>
    std::optional<QList<T *>> fetch()
    {
        const auto records = fetchRecords(T::storeEntity());
        if (!records)
            return std::nullopt;
        QList<T *> typed;
        typed.reserve(records->size());
        for (StoredRecord *record : *records)
            typed.append(static_cast<T *>(record));
        return typed;
    }

    template <typename T>
    std::optional<qsizetype> count()
    {
        const auto records = fetchRecords(T::storeEntity());
        return records ? std::optional<qsizetype>(records->size()) : std::nullopt;
    }

    // The store file this context reads and writes; empty for a memory-only store.
    QString storePath() const;

    bool hasChanges() const;
    // Writes every pending change in one transaction. On failure nothing is written and the
    // changes stay pending for the next save.
    bool save();
    // Why the last save failed; none after one that succeeded.
    std::optional<WriteFailure> lastSaveFailure() const { return m_lastSaveFailure; }
    // The longest a save waits for another program that holds the store (5 s unless set).
    void setLockWait(int ms);

Q_SIGNALS:
    void inserted(StoredRecord *record);
    void removed(StoredRecord *record);
    // A stored field of a record in this context changed (not yet saved).
    void edited(StoredRecord *record);
    void saved();

private:
    friend class StoredRecord;
    static constexpr int entityCount = 3;

    void recordChanged(StoredRecord *record);
    void recordIdChanged(StoredRecord *record, const QUuid &oldId);
    std::optional<QList<StoredRecord *>> fetchRecords(const StoreEntity &entity);
    void adopt(StoredRecord *record);
    void displace(const StoreEntity &entity, const QUuid &id, StoredRecord *keep);
    bool writePending();

    std::shared_ptr<SqliteDatabase> m_database;
    QHash<QUuid, StoredRecord *> m_live[entityCount];
    QSet<QUuid> m_deletedIds[entityCount];
    QList<StoredRecord *> m_pending; // inserted or changed, in order
    std::optional<WriteFailure> m_lastSaveFailure;
};
