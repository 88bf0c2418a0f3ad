#pragma once

#include "CaptureKit/AudioRecorder.h"
#include "CaptureKit/StreamEnd.h"
#include "HotkeyKit/DictationSessionControl.h"
#include "HotkeyKit/ScreenLock.h"
#include "Session/CleanedText.h"
#include "Session/CleanupStep.h"
#include "Session/DictationNotices.h"
#include "Session/DictationPolish.h"
#include "Session/HistoryRecords.h"
#include "Session/QuitKeeping.h"
#include "Session/RecordRetry.h"
#include "Session/SpeechModelDownloads.h"
#include "Session/SpeechModelFiles.h"
#include "Session/Take.h"
#include "Session/Typing.h"
#include "SpeechKit/SpeechModel.h"
#include "SpeechKit/Transcriber.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Dictation;
class FileTranscriptionQueue;
class ModelContext;

// The one object that runs a dictation from the trigger to the typed text, through its phases.
// It owns the parts the windows are handed (the speech models' SpeechModelDownloads, the
// records' RecordRetry) and keeps the dictation in progress at a quit (QuitKeeping). Lives on
// the main thread for the whole run.
//
// Every step of a dictation that resumes after waiting compares the run number it started with
// against `generation`, which rises at every accepted start and cancel: a stale start shows
// nothing, a stale finish keeps the recording as a cancelled record and touches nothing else.
//
// From its start until it ends, a dictation's audio is also written to a journal on disk
// (RecordingJournal), so that a process that ends before the dictation does leaves what was
// said for the next launch; every record a dictation leaves has the journal's id.
class DictationSession final : public QObject, public DictationSessionControl
{
    Q_OBJECT

public:
    using Phase = DictationSessionControl::Phase;
    using StartedBy = DictationSessionControl::StartedBy;

    // The parts the session is built with; whatever is left empty is the real one.
    struct Parts
    {
        std::shared_ptr<Transcriber> transcriber;
        // None: the application's cleanup model (Cleanup::shared()).
        std::shared_ptr<CleanupStep> cleanup;
        SpeechModelFiles models;
        // Called where each polish (fillers and exact fixes) runs, on its thread (tests); none: nothing.
        std::function<void()> polishWatch;
        // Whether the screen is locked (blocking, run off the main thread); none: the real
        // reading of the display.
        ScreenLock::Check screenLocked;
    };

    explicit DictationSession(ModelContext &context, Parts parts = {}, QObject *parent = nullptr);
    ~DictationSession() override;

    // DictationSessionControl
    Phase phase() const override { return m_phase; }
    StartedBy startedBy() const override { return m_startedBy; }
    void start(StartedBy startedBy) override;
    void stop() override;
    void cancel() override;
    void holdToTalkEnded() override;
    void setOnChange(std::function<void()> onChange) override { m_onChange = std::move(onChange); }

    // Whether the sound server answers, as kept current off the main thread (the application's
    // permission probe); none while it has no reading, and then the start asks the server itself.
    void setMicrophoneCheck(std::function<std::optional<bool>()> check) { m_microphoneCheck = std::move(check); }

    // At quit: a dictation that is listening, transcribing or being cleaned up is kept as an
    // interrupted record (its audio, from its journal, waits in History for a retry); one being
    // typed is recorded as typed. What cannot be stored now stays in its journal for the next
    // launch, and one that cannot be kept at all is told at the next launch (QuitKeeping::showLoss).
    // Takes at most `waitMs`, the store's waits and the typing's end included; false when that
    // ran out. Nothing starts, and nothing is transcribed or typed anew, afterwards.
    bool keepForQuit(int waitMs);

    // The parts the windows are handed: the speech models' preload, downloads and removal, and
    // the retries of History's records.
    SpeechModelDownloads &downloads() { return m_downloads; }
    RecordRetry &retries() { return m_retry; }
    FileTranscriptionQueue *fileQueue() const { return m_fileQueue.get(); }

    // While it says the screen is locked, a dictation's text is kept, not typed.
    ScreenLock &screenLock() { return m_screenLock; }

    // The microphone's recorder, which tests stop, fail or watch.
    AudioRecorder &recorder() { return m_recorder; }

Q_SIGNALS:
    void changed();
    // A history record was stored or changed. Tests follow it; the History page follows the
    // store's own signals (ModelContext).
    void recordSaved(Dictation *record);

private:
    void setPhase(Phase phase);
    void setStartedBy(StartedBy startedBy);

    void beginListening(qint64 run, const TakePtr &take);
    QFuture<bool> startMicrophone(qint64 run, const TakePtr &take);
    void finish(const TakePtr &take, qint64 run);
    void heard(const TakePtr &take, qint64 run, const QString &text);
    void polished(const TakePtr &take, qint64 run, const QString &text, const QString &fixed);
    void limitReached();
    void streamEnded(StreamEnd cause);
    // The dictation ends as failed, its audio kept in History as a failed record (as a cancelled
    // one when the dictation is no longer the current one).
    void endAsFailed(const TakePtr &take, qint64 run, std::optional<StreamEnd> end = std::nullopt);
    void insert(const TakePtr &take, const CleanedText &cleaned);
    void typed();
    // The text is kept in History (and as the last dictation), not typed: the screen is locked
    // (the user is told once it is unlocked), or the quit has begun.
    void keepUntyped(const TakePtr &take, const CleanedText &cleaned);
    // The take reached its last step; false when it had already (the quit kept it).
    bool settle(const TakePtr &take);
    // Keeps the audio as a cancelled record and tells the user when it could not be kept.
    void keepCancelled(const TakePtr &take);
    static void showNotice(const DictationNotices::Message &message);
    // A stop handed its recording on (or had none).
    void stopEnded();
    bool isBusyAtQuit() const;
    bool isCurrent(qint64 run) const { return run == m_generation; }
    // Files that failed only for want of the chosen model go again once it is on disk.
    void resumeFilesAwaitingModel();

    StartedBy m_startedBy = StartedBy::toggle;
    Phase m_phase = Phase::idle;
    std::function<void()> m_onChange;
    std::function<std::optional<bool>()> m_microphoneCheck;
    AudioRecorder m_recorder;
    ScreenLock m_screenLock;
    // Texts kept while the screen was locked wait for it to be unlocked to be told.
    QStringList m_keptWhileLocked;
    std::shared_ptr<Transcriber> m_transcriber;
    SpeechModelDownloads m_downloads;
    std::unique_ptr<FileTranscriptionQueue> m_fileQueue;
    ModelContext &m_context;
    DictationPolish m_polish;
    HistoryRecords m_records;
    qint64 m_generation = 0;
    std::optional<QFuture<bool>> m_starting;
    // Stops issued whose recording has not been handed on yet.
    int m_stopping = 0;
    // The dictations that have not reached their last step, oldest first.
    QList<TakePtr> m_takes;
    // The take of the dictation that listens (or last listened).
    TakePtr m_current;
    // Types a dictation's text, and records it once it has left Wendlow (or at quit).
    Typing m_typing;
    RecordRetry m_retry;
    QuitKeeping m_quitKeeping;
    bool m_quitting = false;
    // Ends the quit's wait once nothing is left to wait for.
    std::function<void()> m_settled;
};
