#pragma once

#include "StoredRecord.h"
#include "Utils/Clock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// One exact fix: heard forms (comma-separated) and the text written in their place.
class ExactFix : public StoredRecord
{
    Q_OBJECT
    Q_PROPERTY(QString wrong READ wrong WRITE setWrong NOTIFY wrongChanged)
    Q_PROPERTY(QString replacement READ replacement WRITE setReplacement NOTIFY replacementChanged)
    Q_PROPERTY(QDateTime dateAdded READ dateAdded WRITE setDateAdded NOTIFY dateAddedChanged)

public:
    ExactFix(const QString &wrong, const QString &replacement, const QDateTime &dateAdded = Clock::now());

    static const StoreEntity &storeEntity();
    const StoreEntity &entity() const override { return storeEntity(); }
    void bindValues(SqliteStatement &statement) const override;

    QString wrong() const { return m_wrong; }
    void setWrong(const QString &wrong);
    QString replacement() const { return m_replacement; }
    void setReplacement(const QString &replacement);
    QDateTime dateAdded() const { return m_dateAdded; }
    void setDateAdded(const QDateTime &date);

    // The heard forms: split at commas, trimmed, empty ones dropped; order and repeats kept.
    QStringList variants() const;

Q_SIGNALS:
    void wrongChanged();
    void replacementChanged();
    void dateAddedChanged();

private:
    QString m_wrong;
    QString m_replacement;
    QDateTime m_dateAdded;
};
