#pragma once

#include "Session/DictationSession.h"
#include "Session/SpeechModelFiles.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class ModelContext;

// A dictation session for a window state: its speech models are a small one of the states' own,
// downloaded from the library given, with the files on disk as `files` says.
class StateSession
{
public:
    static constexpr qint64 plentyOfSpace = qint64(50) * 1000 * 1000 * 1000;

    StateSession(ModelContext &context, const QUrl &library, const SpeechModelFiles &files);
    ~StateSession();

    DictationSession &session() { return *m_session; }
    const SpeechModelFiles &files() const { return m_files; }

    // Every model on disk or none, with as much free space as given.
    static SpeechModelFiles files(bool installed, qint64 freeSpace = plentyOfSpace);

private:
    QTemporaryDir m_folder;
    SpeechModelFiles m_files;
    std::unique_ptr<DictationSession> m_session;
};
