#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The most recent dictation's text as heard and as cleaned, in memory only.
class LastDictation : public QObject
{
    Q_OBJECT

public:
    static LastDictation &shared();

    std::optional<QString> original() const { return m_original; }
    std::optional<QString> cleaned() const { return m_cleaned; }

    void record(const QString &original, const std::optional<QString> &cleaned);
    // Puts the original text on the clipboard, when there is one.
    void copyOriginal() const;

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_original;
    std::optional<QString> m_cleaned;
};
