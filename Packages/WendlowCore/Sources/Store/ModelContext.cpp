/*
 * Keeps one shared object per stored row and gathers changes in memory until a save writes them.
 * Live objects, ids to delete and records to write are tracked apart, the first two per record
 * type under the entity's index. A fetch reads the table and lays this unsaved state over it. A
 * save runs the deletions, then the upserts, in one transaction, and forgets the pending state
 * only after the commit, so a failed save can be tried again.
 */
#include "ModelContext.h"

#include "SqliteDatabase.h"
#include "SqliteStatement.h"
#include "StoredRecord.h"
#include "StoreEntity.h"
#include "StoreSchema.h"
#include "Utils/Log.h"
#include "WendlowStore.h"

ModelContext::ModelContext(std::shared_ptr<SqliteDatabase> database, QObject *parent)
    : QObject(parent)
    , m_database(std::move(database))
{
}

ModelContext::~ModelContext() = default;

QString ModelContext::storePath() const
{
    return m_database->path();
}

void ModelContext::adopt(StoredRecord *record)
{
    record->m_context = this;
    // The context becomes the QObject parent, so it deletes the record when it is destroyed.
    // Removed and displaced records keep this parent, which is why pointers to them stay valid
    // until then.
    record->setParent(this);
}

// Takes out another record that holds this id. The id is not added to m_deletedIds, because the
// upsert of the record that stays overwrites the same row.
void ModelContext::displace(const StoreEntity &entity, const QUuid &id, StoredRecord *keep)
{
    StoredRecord *other = m_live[entity.index].value(id);
    if (!other || other == keep)
        return;
    m_live[entity.index].remove(id);
    m_pending.removeAll(other);
    other->m_state = StoredRecord::State::Deleted;
    other->m_dirty = false;
    Q_EMIT removed(other);
}

bool ModelContext::insert(StoredRecord *record)
{
    if (!record)
        return false;
    if (record->m_context && record->m_context != this)
        return false;
    // Inserting a record that is already here changes nothing and emits no signal. One that was
    // removed earlier passes on and is inserted again.
    if (record->m_context == this && record->m_state != StoredRecord::State::Deleted)
        return true;
    const StoreEntity &entity = record->entity();
    adopt(record);
    // Must come before the record enters m_live: the hash holds one object per id, so the older
    // one could no longer be found and marked as deleted.
    displace(entity, record->id(), record);
    record->m_state = StoredRecord::State::Inserted;
    record->m_dirty = true;
    m_live[entity.index].insert(record->id(), record);
    m_pending.append(record);
    Q_EMIT inserted(record);
    return true;
}

void ModelContext::remove(StoredRecord *record)
{
    if (!record || record->m_context != this || record->m_state == StoredRecord::State::Deleted)
        return;
    const StoreEntity &entity = record->entity();
    // Noted even for a record that was never saved; its DELETE then matches no row.
    m_deletedIds[entity.index].insert(record->id());
    if (m_live[entity.index].value(record->id()) == record)
        m_live[entity.index].remove(record->id());
    m_pending.removeAll(record);
    record->m_state = StoredRecord::State::Deleted;
    record->m_dirty = false;
    Q_EMIT removed(record);
}

void ModelContext::recordChanged(StoredRecord *record)
{
    if (record->m_state == StoredRecord::State::Deleted || record->m_state == StoredRecord::State::Detached)
        return;
    // The dirty flag keeps a record from being queued twice. An inserted record is already in
    // m_pending, so it only emits the signal.
    if (record->m_state == StoredRecord::State::Persisted && !record->m_dirty) {
        record->m_dirty = true;
        m_pending.append(record);
    }
    Q_EMIT edited(record);
}

void ModelContext::recordIdChanged(StoredRecord *record, const QUuid &oldId)
{
    if (record->m_state == StoredRecord::State::Deleted || record->m_state == StoredRecord::State::Detached)
        return;
    const StoreEntity &entity = record->entity();
    if (m_live[entity.index].value(oldId) == record)
        m_live[entity.index].remove(oldId);
    // The row under the old id has to go, since the upsert writes a row under the new one. After a
    // change from A to B, the save deletes row A and writes row B. If the id goes back to A first,
    // A is live again and writePending() skips its deletion.
    m_deletedIds[entity.index].insert(oldId);
    displace(entity, record->id(), record);
    m_live[entity.index].insert(record->id(), record);
}

std::optional<QList<StoredRecord *>> ModelContext::fetchRecords(const StoreEntity &entity)
{
    SqliteStatement select(*m_database, entity.selectSql);
    if (!select.isValid()) {
        qCWarning(logStore) << "Fetch of" << entity.table << "failed:" << m_database->errorMessage();
        return std::nullopt;
    }
    QList<StoredRecord *> records;
    QSet<StoredRecord *> seen;
    auto &live = m_live[entity.index];
    SqliteStatement::Step step;
    while ((step = select.step()) == SqliteStatement::Step::Row) {
        const QUuid id = QUuid::fromString(select.text(0));
        if (id.isNull())
            continue;
        // A live object wins over its row, so unsaved edits are kept and the row's other columns
        // are not read. This test comes before the one for deleted ids because an id can be
        // deleted and then used again by a new record.
        if (StoredRecord *known = live.value(id)) {
            if (!seen.contains(known)) {
                records.append(known);
                seen.insert(known);
            }
            continue;
        }
        if (m_deletedIds[entity.index].contains(id))
            continue;
        StoredRecord *record = entity.make(select);
        adopt(record);
        record->m_state = StoredRecord::State::Persisted;
        live.insert(id, record);
        records.append(record);
        seen.insert(record);
    }
    // A read that breaks off returns none, not a partial list. Objects made up to that point stay
    // in m_live and are used again by the next fetch.
    if (step == SqliteStatement::Step::Error) {
        qCWarning(logStore) << "Fetch of" << entity.table << "failed:" << m_database->errorMessage();
        return std::nullopt;
    }
    // Adds records whose rows the query did not return, such as new inserts. Edited records met
    // above are in `seen` and are not added twice.
    for (StoredRecord *record : std::as_const(m_pending)) {
        if (record->entity().index == entity.index && !seen.contains(record)) {
            records.append(record);
            seen.insert(record);
        }
    }
    return records;
}

bool ModelContext::hasChanges() const
{
    if (!m_pending.isEmpty())
        return true;
    for (const auto &ids : m_deletedIds) {
        if (!ids.isEmpty())
            return true;
    }
    return false;
}

bool ModelContext::writePending()
{
    const StoreSchema &schema = WendlowStore::schema();
    for (int index = 0; index < entityCount; ++index) {
        if (m_deletedIds[index].isEmpty())
            continue;
        // The entity's index must equal its position in the schema's list, or ids would be deleted
        // from the wrong table.
        const StoreEntity *entity = schema.entities.at(index);
        SqliteStatement statement(*m_database, entity->deleteSql);
        if (!statement.isValid())
            return false;
        for (const QUuid &id : std::as_const(m_deletedIds[index])) {
            if (m_live[index].contains(id))
                continue; // a live record with this id rewrites the row
            statement.bind(1, id.toString(QUuid::WithoutBraces));
            if (statement.step() != SqliteStatement::Step::Done)
                return false;
            statement.reset();
        }
    }
    // One prepared statement per record type, reset between records: an import of thousands
    // of records prepares two, not thousands.
    std::unique_ptr<SqliteStatement> upserts[entityCount];
    for (StoredRecord *record : std::as_const(m_pending)) {
        std::unique_ptr<SqliteStatement> &statement = upserts[record->entity().index];
        if (!statement)
            statement = std::make_unique<SqliteStatement>(*m_database, record->entity().upsertSql);
        else
            statement->reset();
        if (!statement->isValid())
            return false;
        record->bindValues(*statement);
        if (statement->step() != SqliteStatement::Step::Done)
            return false;
    }
    return true;
}

void ModelContext::setLockWait(int ms)
{
    // The wait is set on the connection, so it holds for every context that shares it.
    m_database->setBusyTimeout(ms);
}

bool ModelContext::save()
{
    if (!hasChanges()) {
        m_lastSaveFailure.reset();
        return true;
    }
    // Never a save into a file that was removed under the program: no one could open it again.
    if (!m_database->followPath()) {
        m_lastSaveFailure = WriteFailure::notWritable;
        qCWarning(logStore) << "Save failed: the History file is no longer where it was";
        return false;
    }
    // IMMEDIATE takes the write lock at the start, so a store held by another program fails here
    // and not halfway through the writes.
    if (!m_database->exec("BEGIN IMMEDIATE")) {
        m_lastSaveFailure = WriteFailure::fromSqlite(m_database->errorCode());
        qCWarning(logStore) << "Save failed:" << m_database->errorMessage();
        return false;
    }
    if (!writePending() || !m_database->exec("COMMIT")) {
        // The error is read before ROLLBACK, which is itself a statement on this connection and
        // would replace it.
        m_lastSaveFailure = WriteFailure::fromSqlite(m_database->errorCode());
        qCWarning(logStore) << "Save failed:" << m_database->errorMessage();
        m_database->exec("ROLLBACK");
        return false;
    }
    m_lastSaveFailure.reset();
    for (auto &ids : m_deletedIds)
        ids.clear();
    for (StoredRecord *record : std::as_const(m_pending)) {
        record->m_state = StoredRecord::State::Persisted;
        record->m_dirty = false;
    }
    qCDebug(logStore) << "Saved" << m_pending.size() << "records";
    m_pending.clear();
    // Emitted last, so a slot that asks hasChanges() sees the cleared state.
    Q_EMIT saved();
    return true;
}
