/*
 * Maps a dictation between its SQLite row and an object whose changes can be observed. storeEntity
 * supplies the SQL and the row reader, makeDictation reads the columns by position, and bindValues
 * fills the numbered parameters, so a changed column must be changed in all three. The field
 * setters hand the member and its signal to assign. The status is held as raw text and interpreted
 * only when status() is called.
 */
#include "Dictation.h"

#include "SqliteStatement.h"
#include "StoreEntity.h"
#include "StoredDate.h"

namespace {

// Columns count from 0 here but parameters count from 1 in bindValues: duration is column 6 and
// parameter 7.
StoredRecord *makeDictation(const SqliteStatement &row)
{
    Dictation::Fields fields;
    // Malformed id text gives a null UUID, not an error.
    fields.id = QUuid::fromString(row.text(0));
    fields.date = StoredDate::fromStored(row.integer(1));
    fields.text = row.text(2);
    fields.originalText = row.optionalText(3);
    fields.audioFileName = row.optionalText(5);
    fields.duration = row.real(6);
    auto *record = new Dictation(fields);
    // Set after construction because Fields can hold only the known states. A stored "paused" thus
    // stays "paused" in the record, though status() reports typed.
    record->setStatusRaw(row.text(4));
    return record;
}

} // namespace

const StoreEntity &Dictation::storeEntity()
{
    // The insert updates in place when the id exists. The row so keeps its rowid, and with it its
    // place in the select's order; replacing the row would move it to the end.
    static const StoreEntity entity{
        0,
        "Dictation",
        "CREATE TABLE Dictation (id TEXT NOT NULL PRIMARY KEY, date INTEGER NOT NULL, "
        "text TEXT NOT NULL, originalText TEXT, statusRaw TEXT NOT NULL, audioFileName TEXT, "
        "duration REAL NOT NULL)",
        "id,date,text,originalText,statusRaw,audioFileName,duration",
        "SELECT id, date, text, originalText, statusRaw, audioFileName, duration FROM Dictation ORDER BY rowid",
        "INSERT INTO Dictation (id, date, text, originalText, statusRaw, audioFileName, duration) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
        " ON CONFLICT(id) DO UPDATE SET date = excluded.date, text = excluded.text, originalText = excluded.originalText, statusRaw = excluded.statusRaw, audioFileName = excluded.audioFileName, duration = excluded.duration",
        "DELETE FROM Dictation WHERE id = ?1",
        &makeDictation,
    };
    return entity;
}

Dictation::Dictation(const Fields &fields)
    : StoredRecord(fields.id)
    , m_date(fields.date)
    , m_text(fields.text)
    , m_originalText(fields.originalText)
    , m_statusRaw(fields.status.rawValue())
    , m_audioFileName(fields.audioFileName)
    , m_duration(fields.duration)
{
}

Dictation::Dictation(const QString &text, const std::optional<QString> &originalText, DictationStatus status,
                     const std::optional<QString> &audioFileName, double duration)
    : Dictation(Fields{QUuid::createUuid(), Clock::now(), text, originalText, status, audioFileName, duration})
{
}

void Dictation::bindValues(SqliteStatement &statement) const
{
    // The id must be written in the same form each time: with braces it would be a different key,
    // and a save would add a second row.
    statement.bind(1, id().toString(QUuid::WithoutBraces));
    statement.bind(2, StoredDate::toStored(m_date));
    statement.bind(3, m_text);
    statement.bind(4, m_originalText);
    statement.bind(5, m_statusRaw);
    statement.bind(6, m_audioFileName);
    statement.bind(7, m_duration);
}

void Dictation::setDate(const QDateTime &date)
{
    assign(this, m_date, date, &Dictation::dateChanged);
}

void Dictation::setText(const QString &text)
{
    assign(this, m_text, text, &Dictation::textChanged);
}

void Dictation::setOriginalText(const std::optional<QString> &text)
{
    assign(this, m_originalText, text, &Dictation::originalTextChanged);
}

void Dictation::setStatusRaw(const QString &raw)
{
    assign(this, m_statusRaw, raw, &Dictation::statusRawChanged);
}

void Dictation::setAudioFileName(const std::optional<QString> &name)
{
    assign(this, m_audioFileName, name, &Dictation::audioFileNameChanged);
}

void Dictation::setDuration(double seconds)
{
    assign(this, m_duration, seconds, &Dictation::durationChanged);
}

DictationStatus Dictation::status() const
{
    return DictationStatus::fromRaw(m_statusRaw).value_or(DictationStatus::typed);
}

void Dictation::setStatus(DictationStatus status)
{
    setStatusRaw(status.rawValue());
}

std::optional<QString> Dictation::originalIfChanged() const
{
    if (!m_originalText || m_originalText->isEmpty())
        return std::nullopt;
    // Compared in composed form, so an é stored as one character equals an e followed by a
    // combining accent and doesn't count as a change.
    if (m_originalText->normalized(QString::NormalizationForm_C) == m_text.normalized(QString::NormalizationForm_C))
        return std::nullopt;
    return m_originalText;
}
