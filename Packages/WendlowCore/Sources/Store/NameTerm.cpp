/*
 * Defines how one term record is stored: its table, its SQL, and the steps between a row and an
 * object. ModelContext uses the entity to build records from rows and calls bindValues() to write
 * them back.
 */
#include "NameTerm.h"

#include "SqliteStatement.h"
#include "StoreEntity.h"
#include "StoredDate.h"

namespace {

StoredRecord *makeTerm(const SqliteStatement &row)
{
    auto *record = new NameTerm(row.text(1), StoredDate::fromStored(row.integer(2)));
    // The constructor gives a new random id, so the stored one has to replace it before the
    // context takes the record in.
    record->setId(QUuid::fromString(row.text(0)));
    return record;
}

} // namespace

const StoreEntity &NameTerm::storeEntity()
{
    // The column list must match the table's columns in name and order, or openFile() refuses the
    // store. The upsert updates a row in place, so an edited term keeps its rowid and its place in
    // the fetch order.
    static const StoreEntity entity{
        2,
        "NameTerm",
        "CREATE TABLE NameTerm (id TEXT NOT NULL PRIMARY KEY, term TEXT NOT NULL, dateAdded INTEGER NOT NULL)",
        "id,term,dateAdded",
        "SELECT id, term, dateAdded FROM NameTerm ORDER BY rowid",
        "INSERT INTO NameTerm (id, term, dateAdded) VALUES (?1, ?2, ?3)"
        " ON CONFLICT(id) DO UPDATE SET term = excluded.term, dateAdded = excluded.dateAdded",
        "DELETE FROM NameTerm WHERE id = ?1",
        &makeTerm,
    };
    return entity;
}

NameTerm::NameTerm(const QString &term, const QDateTime &dateAdded)
    : StoredRecord(QUuid::createUuid())
    , m_term(term)
    , m_dateAdded(dateAdded)
{
}

void NameTerm::bindValues(SqliteStatement &statement) const
{
    statement.bind(1, id().toString(QUuid::WithoutBraces));
    statement.bind(2, m_term);
    statement.bind(3, StoredDate::toStored(m_dateAdded));
}

void NameTerm::setTerm(const QString &term)
{
    assign(this, m_term, term, &NameTerm::termChanged);
}

void NameTerm::setDateAdded(const QDateTime &date)
{
    assign(this, m_dateAdded, date, &NameTerm::dateAddedChanged);
}
