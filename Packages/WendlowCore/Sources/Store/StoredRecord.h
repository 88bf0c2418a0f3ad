#pragma once

#include <QObject>
#include <QUuid>

class ModelContext;
class SqliteStatement;
struct StoreEntity;

// A record of the store, shared by reference: every holder sees the same object, and every
// write of a stored field emits that field's signal and changed(). A new record belongs to no
// context until ModelContext::insert; the context then owns it. A deleted record stays a valid
// object until its context goes away, with isDeleted() true.
class StoredRecord : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUuid id READ id WRITE setId NOTIFY idChanged)

public:
    QUuid id() const { return m_id; }
    void setId(const QUuid &id);

    ModelContext *modelContext() const { return m_context; }
    bool isDeleted() const { return m_state == State::Deleted; }

    virtual const StoreEntity &entity() const = 0;
    // Binds the stored fields to an upsert statement, id first.
    virtual void bindValues(SqliteStatement &statement) const = 0;

Q_SIGNALS:
    void idChanged();
    void changed();

protected:
    explicit StoredRecord(const QUuid &id);
    // Called by the setters after a field changed; the field's own signal is already emitted.
    void didChange();

    // Sets a field, emits the field's signal of the record and then changed().
    template <typename Record, typename T>
    static void assign(Record *record, T &field, const T &value, void (Record::*signal)())
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT(record->*signal)();
        record->didChange();
    }

private:
    friend class ModelContext;
    enum class State { Detached, Inserted, Persisted, Deleted };

    QUuid m_id;
    ModelContext *m_context = nullptr;
    State m_state = State::Detached;
    bool m_dirty = false;
};
