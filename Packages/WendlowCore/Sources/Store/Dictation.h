#pragma once

#include "DictationStatus.h"
#include "StoredRecord.h"
#include "Utils/Clock.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One kept dictation of the History.
class Dictation : public StoredRecord
{
    Q_OBJECT
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString statusRaw READ statusRaw WRITE setStatusRaw NOTIFY statusRawChanged)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)

public:
    // The values of a record, in schema order; id and date default to a new UUID and now.
    struct Fields
    {
        QUuid id = QUuid::createUuid();
        QDateTime date = Clock::now();
        QString text{};
        std::optional<QString> originalText{};
        DictationStatus status = DictationStatus::typed;
        std::optional<QString> audioFileName{};
        double duration = 0;
    };

    explicit Dictation(const Fields &fields);
    // A new dictation with a new UUID, made now.
    Dictation(const QString &text, const std::optional<QString> &originalText, DictationStatus status,
              const std::optional<QString> &audioFileName, double duration);

    static const StoreEntity &storeEntity();
    const StoreEntity &entity() const override { return storeEntity(); }
    void bindValues(SqliteStatement &statement) const override;

    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date);
    QString text() const { return m_text; }
    void setText(const QString &text);
    std::optional<QString> originalText() const { return m_originalText; }
    void setOriginalText(const std::optional<QString> &text);
    QString statusRaw() const { return m_statusRaw; }
    void setStatusRaw(const QString &raw);
    std::optional<QString> audioFileName() const { return m_audioFileName; }
    void setAudioFileName(const std::optional<QString> &name);
    double duration() const { return m_duration; }
    void setDuration(double seconds);

    // "failed", "cancelled" and "interrupted" as such; "typed" and every other raw value read as typed.
    DictationStatus status() const;
    void setStatus(DictationStatus status);
    // The words as heard, when they differ from the text; none when absent, empty or equal.
    std::optional<QString> originalIfChanged() const;

Q_SIGNALS:
    void dateChanged();
    void textChanged();
    void originalTextChanged();
    void statusRawChanged();
    void audioFileNameChanged();
    void durationChanged();

private:
    QDateTime m_date;
    QString m_text;
    std::optional<QString> m_originalText;
    QString m_statusRaw;
    std::optional<QString> m_audioFileName;
    double m_duration = 0;
};
