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
    // Forgets the last dictation, as before the first one.
    void clear();

    // Whether the last dictation's History record is still waiting for a save the store refused
    // (a full disk): it is kept in memory and goes with the next save that succeeds.
    bool unsaved() const { return m_unsaved; }
    void setUnsaved(bool unsaved);
    // Puts the original text on the clipboard, when there is one.
    void copyOriginal() const;

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_original;
    std::optional<QString> m_cleaned;
    bool m_unsaved = false;
};
