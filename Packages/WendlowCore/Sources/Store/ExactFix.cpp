/*
 * Maps a fix, a text of wrong forms with its replacement, between its SQLite row and an observable
 * object. makeFix and bindValues rely on the column order of the SQL in storeEntity, so the three
 * must change together.
 */
#include "ExactFix.h"

#include "SqliteStatement.h"
#include "StoredDate.h"
#include "StoreEntity.h"
#include "Utils/Blanks.h"

namespace {

StoredRecord *makeFix(const SqliteStatement &row)
{
    auto *record = new ExactFix(row.text(1), row.text(2), StoredDate::fromStored(row.integer(3)));
    // The constructor always makes a new UUID, so the stored one is put back here. Otherwise
    // saving a loaded fix would insert a second row instead of updating its own.
    record->setId(QUuid::fromString(row.text(0)));
    return record;
}

} // namespace

const StoreEntity &ExactFix::storeEntity()
{
    // Updating on an id conflict keeps the row's rowid, so an edited fix stays in its place when
    // the table is read again.
    static const StoreEntity entity{
        1,
        "ExactFix",
        "CREATE TABLE ExactFix (id TEXT NOT NULL PRIMARY KEY, wrong TEXT NOT NULL, "
        "replacement TEXT NOT NULL, dateAdded INTEGER NOT NULL)",
        "id,wrong,replacement,dateAdded",
        "SELECT id, wrong, replacement, dateAdded FROM ExactFix ORDER BY rowid",
        "INSERT INTO ExactFix (id, wrong, replacement, dateAdded) VALUES (?1, ?2, ?3, ?4)"
        " ON CONFLICT(id) DO UPDATE SET wrong = excluded.wrong, replacement = excluded.replacement, dateAdded = excluded.dateAdded",
        "DELETE FROM ExactFix WHERE id = ?1",
        &makeFix,
    };
    return entity;
}

ExactFix::ExactFix(const QString &wrong, const QString &replacement, const QDateTime &dateAdded)
    : StoredRecord(QUuid::createUuid())
    , m_wrong(wrong)
    , m_replacement(replacement)
    , m_dateAdded(dateAdded)
{
}

void ExactFix::bindValues(SqliteStatement &statement) const
{
    statement.bind(1, id().toString(QUuid::WithoutBraces));
    statement.bind(2, m_wrong);
    statement.bind(3, m_replacement);
    statement.bind(4, StoredDate::toStored(m_dateAdded));
}

void ExactFix::setWrong(const QString &wrong)
{
    assign(this, m_wrong, wrong, &ExactFix::wrongChanged);
}

void ExactFix::setReplacement(const QString &replacement)
{
    assign(this, m_replacement, replacement, &ExactFix::replacementChanged);
}

void ExactFix::setDateAdded(const QDateTime &date)
{
    assign(this, m_dateAdded, date, &ExactFix::dateAddedChanged);
}

QStringList ExactFix::variants() const
{
    // Split anew on each call, so there is no cached list to refresh after setWrong.
    return Blanks::commaParts(m_wrong);
}
