#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

class DictationPolish;
class Dictation;
class HistoryRecords;
class ModelContext;
class Transcriber;
class Typing;

// Transcribes the audio of a failed or cancelled record again, and types the text or puts it on
// the clipboard. Main thread; every change of what is being retried emits changed().
class RecordRetry final : public QObject
{
    Q_OBJECT

public:
    RecordRetry(Transcriber &transcriber, const DictationPolish &polish, ModelContext &context,
                HistoryRecords &records, Typing &typing);

    // typeIt types the text, else it goes to the clipboard.
    void retry(Dictation *record, bool typeIt);
    QSet<QUuid> retrying() const { return m_retrying; }
    // From the quit on, no retry starts, and one under way stores and types nothing: its record
    // and audio stay as they were.
    void stopForQuit() { m_quitting = true; }

Q_SIGNALS:
    void changed();

private:
    void retried(Dictation *record, bool typeIt, const QString &text);
    void ended(const QUuid &id);

    Transcriber &m_transcriber;
    const DictationPolish &m_polish;
    ModelContext &m_context;
    HistoryRecords &m_records;
    Typing &m_typing;
    QSet<QUuid> m_retrying;
    bool m_quitting = false;
};
