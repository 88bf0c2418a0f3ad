/*
 * Carries a dictation through a chain of callbacks: start opens a take and the microphone, stop
 * hands the recording to finish, and the text passes through heard, polished and insert until
 * typed returns the phase to idle. The steps are linked by the take and the run number it started
 * under, while m_phase decides which requests are accepted. settle is the gate at a take's end:
 * the path that settles it first decides what becomes of it, and later ones back off. cancel and
 * keepForQuit raise m_generation, which makes pending steps stale instead of interrupting them.
 */
#include "Session/DictationSession.h"

#include "CaptureKit/AudioDevices.h"
#include "CaptureKit/MediaPause.h"
#include "CaptureKit/Microphones.h"
#include "CaptureKit/RecorderStopFailure.h"
#include "Session/DictationNotices.h"
#include "Session/FailureLog.h"
#include "Session/LastDictation.h"
#include "Session/SharedCleanup.h"
#include "Session/SoundStyle.h"
#include "Session/StartTiming.h"
#include "Session/StopTiming.h"
#include "Session/Tones.h"
#include "SpeechKit/FileTranscriptionQueue.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContext.h"
#include "Store/RecordingJournal.h"
#include "Surfaces/Announcement.h"
#include "Surfaces/Indicator.h"
#include "Surfaces/Notice.h"
#include "Utils/Assign.h"
#include "Utils/FutureWatch.h"
#include "Utils/Log.h"

#include <QEventLoop>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

// The recording a stop handed over. When the recorder failed to stop, the cause is logged,
// `failed` becomes true, `end` says why the stream ended when it ended by itself, and what it had
// recorded until then (maybe nothing) is handed over.
Recording stoppedRecording(const QFuture<Recording> &done, bool &failed, std::optional<StreamEnd> &end)
{
    const QString what = QStringLiteral("The recorder did not stop");
    // Set before the attempt and cleared only once the value is in hand, so both catch branches
    // report a failure without setting it themselves.
    failed = true;
    try {
        // Moves the samples out instead of copying them. The future is empty afterwards, so a
        // stop's result can be read only once.
        Recording recording = FutureWatch::takeValueOf(done);
        failed = false;
        return recording;
    } catch (const RecorderStopFailure &failure) {
        FailureLog::log(what, std::current_exception());
        end = failure.end();
        return failure.recording();
    } catch (...) {
        FailureLog::log(what, std::current_exception());
        // An unexpected failure carries no audio, so the caller gets an empty recording and `end`
        // stays unset.
        return Recording();
    }
}

} // namespace

// MARK: Construction

DictationSession::DictationSession(ModelContext &context, Parts parts, QObject *parent)
    : QObject(parent)
    , m_screenLock(std::move(parts.screenLocked))
    , m_transcriber(parts.transcriber ? std::move(parts.transcriber) : std::make_shared<Transcriber>())
    , m_downloads(*m_transcriber, parts.models.completed(), [this] { resumeFilesAwaitingModel(); })
    , m_context(context)
    , m_polish(context, parts.cleanup ? std::move(parts.cleanup) : std::make_shared<SharedCleanup>(),
               std::move(parts.polishWatch))
    , m_records(context, [this](Dictation *record) { Q_EMIT recordSaved(record); })
    , m_typing(context, m_records)
    , m_retry(*m_transcriber, m_polish, context, m_records, m_typing)
    , m_quitKeeping(context, m_records)
{
    m_recorder.onFirstAudio = [] { StartTiming::markFirstAudio(); };
    QPointer<DictationSession> self(this);
    // The level is handed over by a queued call, so the indicator is touched on this object's
    // thread whichever thread the recorder reports from. The limit and stream callbacks below do
    // the same before they read m_phase.
    m_recorder.onLevel = [this](float level) {
        QMetaObject::invokeMethod(this, [level] { Indicator::level(level); }, Qt::QueuedConnection);
    };
    // At the recording limit capture has stopped by itself: the dictation ends as a stop does.
    m_recorder.onLimitReached = [this] {
        QMetaObject::invokeMethod(this, [this] { limitReached(); }, Qt::QueuedConnection);
    };
    m_recorder.onStreamEnded = [this](StreamEnd cause) {
        QMetaObject::invokeMethod(this, [this, cause] { streamEnded(cause); }, Qt::QueuedConnection);
    };
    Tones::preload();
    // A record the store refused waits in the context; any later save that succeeds writes it.
    connect(&m_context, &ModelContext::saved, this, [] { LastDictation::shared().setUnsaved(false); });

    // The file queue's callback holds the transcriber weakly, so the queue alone does not keep it
    // alive. Once it is gone, a file gets an empty text instead of a call into a destroyed object.
    std::weak_ptr<Transcriber> transcriber = m_transcriber;
    m_fileQueue = std::make_unique<FileTranscriptionQueue>(
        [transcriber](const Recording &audio) -> QFuture<QString> {
            if (const auto worker = transcriber.lock())
                return worker->transcribe(audio.samples, SpeechModel::chosen());
            return QtFuture::makeReadyFuture(QString());
        },
        [self](const QString &text) { return self ? self->m_polish.polish(text) : QtFuture::makeReadyFuture(text); });
}

// Defined here because the header only forward-declares FileTranscriptionQueue, and the unique_ptr
// that owns it needs the complete type to delete it.
DictationSession::~DictationSession() = default;

// MARK: Observed state

void DictationSession::setPhase(Phase phase)
{
    const Phase before = m_phase;
    // Media paused by start is resumed here, on whatever path leaves listening: a stop, a cancel,
    // a failed start or the quit. A new path out of listening must therefore go through setPhase
    // as well.
    if (before == Phase::listening)
        MediaPause::resumeIfPaused();
    assign(m_phase, phase, this, &DictationSession::changed);
    if (m_onChange)
        m_onChange();
}

void DictationSession::setStartedBy(StartedBy startedBy)
{
    assign(m_startedBy, startedBy, this, &DictationSession::changed);
}

// MARK: Start

void DictationSession::start(StartedBy startedBy)
{
    // A quitting Wendlow starts nothing that its exit would drop.
    if (m_phase != Phase::idle || m_quitting)
        return;
    // The reading has three states: true lets the start go on, false refuses it without asking the
    // server, and an empty one falls through to AudioDevices. With `false`, `answers` itself tests
    // true because it holds a value, and `*answers` then gives the refusal.
    const std::optional<bool> answers = m_microphoneCheck ? m_microphoneCheck() : std::nullopt;
    // The sound server itself is asked only without a reading (value_or would ask it every time).
    // Here the microphone is allowed whenever the sound server answers: one that does not is
    // named as what it is.
    if (!(answers ? *answers : AudioDevices::current().answers())) {
        showNotice(DictationNotices::soundServerDown());
        return;
    }
    if (!m_downloads.isDownloaded(SpeechModel::chosen())) {
        showNotice(DictationNotices::noSpeechModel());
        return;
    }
    // The start is accepted from here on. The refusals above return with the phase, the run number
    // and m_takes untouched, and with no media paused.
    StartTiming::trigger();
    MediaPause::pauseIfPlaying();
    ++m_generation;
    Q_EMIT changed();
    const qint64 run = m_generation;
    auto take = std::make_shared<Take>();
    WriteFailure failure = WriteFailure::notWritable;
    take->journal = RecordingJournal::begin(&failure);
    if (take->journal) {
        take->id = take->journal->id();
    } else {
        // A missing journal does not stop the dictation: the reason stays with the take, and the
        // audio then exists only in the recorder's memory until the stop hands it over.
        take->journalFailure = failure;
        qCWarning(logDictation).noquote() << QStringLiteral("The dictation's audio is kept in memory only: %1")
                                                 .arg(failure.description());
    }
    m_takes.append(take);
    m_current = take;
    // Set before the phase because m_onChange runs from setPhase only, and a callback that reads
    // startedBy() there must find the trigger of this dictation.
    setStartedBy(startedBy);
    setPhase(Phase::listening);
    Indicator::show(Indicator::State::starting);
    beginListening(run, take);
}

void DictationSession::beginListening(qint64 run, const TakePtr &take)
{
    // An earlier start task is left to finish on its own.
    m_starting = startMicrophone(run, take);
    Q_EMIT changed();
}

QFuture<bool> DictationSession::startMicrophone(qint64 run, const TakePtr &take)
{
    // A QPromise cannot be copied, so the callback shares ownership of it and completes it after
    // this method has returned the future.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> result = promise->future();
    AudioRecorder::Sink sink;
    // The sink owns a share of the journal itself, so the journal outlives the take for as long as
    // the recorder still delivers samples. Without a journal the sink stays empty.
    if (const std::shared_ptr<RecordingJournal> journal = take->journal)
        sink = [journal](const float *samples, std::size_t count) { journal->append(samples, count); };
    FutureWatch::onDone(m_recorder.start(Microphones::chosen(), std::move(sink)), this,
                        [this, run, take, promise](QFuture<std::optional<CaptureError>> started) {
                            // Both flags start false, so a start that throws ends like one that
                            // reports an error other than a dead sound server: with the notice
                            // about the microphone.
                            bool ok = false;
                            bool serverDown = false;
                            try {
                                const std::optional<CaptureError> error = FutureWatch::valueOf(started);
                                ok = !error.has_value();
                                serverDown = error == CaptureError::soundServerDown;
                            } catch (...) {
                                FailureLog::log(QStringLiteral("The recorder did not start"), std::current_exception());
                            }
                            if (ok) {
                                if (const auto report = m_recorder.lastStart())
                                    StartTiming::setMicStart(*report);
                                // The recorder may become ready after the user has already stopped
                                // or cancelled. The tone and the listening indicator would then
                                // contradict the newer phase, so they are skipped.
                                if (isCurrent(run) && m_phase == Phase::listening) {
                                    Tones::start();
                                    StartTiming::markTone();
                                    // The name comes from the start itself: looking it up again
                                    // would ask the sound server on the main thread.
                                    const auto report = m_recorder.lastStart();
                                    Indicator::show(Indicator::State::listening,
                                                    report ? std::optional<QString>(report->micName) : std::nullopt);
                                    Announcement::post(DictationNotices::listeningAnnouncement());
                                }
                                qCInfo(logDictation) << "Listening";
                            } else {
                                // Nothing was recorded: the dictation leaves nothing.
                                if (settle(take))
                                    take->endJournal();
                                // A stop that came before the microphone failed has moved the
                                // phase to transcribing without changing the run number. This
                                // branch is what brings that dictation back to idle, since the
                                // stop's own callback just returns when the start failed.
                                if (isCurrent(run)) {
                                    setPhase(Phase::idle);
                                    Indicator::hide();
                                }
                                showNotice(serverDown ? DictationNotices::soundServerDown()
                                                      : DictationNotices::noWorkingMicrophone());
                            }
                            // Completed last, so that a stop or cancel waiting on this future
                            // finds the take already settled and the phase already reset after a
                            // failed start.
                            promise->addResult(ok);
                            promise->finish();
                        });
    return result;
}

void DictationSession::holdToTalkEnded()
{
    // The recording goes on after the key is released; it merely counts as toggled from now on.
    // Outside a held dictation the call changes nothing.
    if (m_phase == Phase::listening && m_startedBy == StartedBy::holdToTalk)
        setStartedBy(StartedBy::toggle);
}

// MARK: Stop, finish and cancel

void DictationSession::stop()
{
    // The user, the recording limit and a lost stream can each ask for the same stop. The first
    // one leaves listening, and the others end here.
    if (m_phase != Phase::listening)
        return;
    // A stop keeps the run number, unlike a cancel, so the steps that follow still count as
    // current.
    const qint64 run = m_generation;
    // Held from here on by what finishes it: an idle session holds no recording.
    const TakePtr take = std::exchange(m_current, nullptr);
    StopTiming::begin();
    const auto starting = m_starting;
    // The stop is queued on the recorder now, right behind this dictation's start, so it can
    // only ever end this recording; the recorder stops while the tone and indicator change.
    const std::optional<QFuture<Recording>> stopped =
        starting ? std::optional<QFuture<Recording>>(m_recorder.stop()) : std::nullopt;
    setPhase(Phase::transcribing);
    Tones::stop();
    Indicator::show(Indicator::State::typing);
    Announcement::post(DictationNotices::writingAnnouncement());

    if (!starting)
        return;
    ++m_stopping;
    // The start's outcome is awaited before the stop's. After a failed start there is no recording
    // to read, and startMicrophone's callback has already settled the take.
    FutureWatch::onDone(*starting, this, [this, run, take, stopped = *stopped](QFuture<bool> started) {
        if (!started.result()) {
            stopEnded();
            return;
        }
        FutureWatch::onDone(stopped, this, [this, run, take](QFuture<Recording> done) {
            bool failed = false;
            std::optional<StreamEnd> end;
            // Stored on the take before the branch, because finish, endAsFailed and the record
            // keeping read the audio from there. After a failure it may be partial or empty.
            take->recording = std::make_shared<const Recording>(stoppedRecording(done, failed, end));
            StopTiming::mark(StopTiming::Step::recorderStop);
            // Audio from a recorder that failed is kept for a retry, not transcribed, so a cut-off
            // dictation is not typed as if it were whole.
            if (failed) {
                endAsFailed(take, run, end);
            } else {
                qCInfo(logDictation).noquote()
                    << QString::asprintf("Transcribing %.2f s", take->recording->duration());
                finish(take, run);
            }
            stopEnded();
        });
    });
}

void DictationSession::stopEnded()
{
    --m_stopping;
    // m_settled is set only while keepForQuit waits in its event loop; at other times this does
    // nothing.
    if (m_settled && !isBusyAtQuit())
        m_settled();
}

void DictationSession::limitReached()
{
    // The call was queued, so the user's own stop may have run in between. Without this check the
    // limit notice would appear for a dictation that had already ended.
    if (m_phase != Phase::listening)
        return;
    qCInfo(logDictation) << "The recording reached its limit";
    stop();
    Notice::show(DictationNotices::recordingLimitText());
}

void DictationSession::streamEnded(StreamEnd cause)
{
    if (m_phase != Phase::listening)
        return;
    // The recorder's stop fails with what was recorded until the stream ended, and the notice
    // says why at once, without waiting for the user to stop.
    qCInfo(logDictation).noquote() << QStringLiteral("Listening ended by itself: %1")
                                          .arg(cause == StreamEnd::soundServerStopped ? QStringLiteral("the sound server stopped")
                                                                                      : QStringLiteral("the microphone went away"));
    stop();
}

void DictationSession::cancel()
{
    // Inserting cannot be cancelled: the take is settled by then and its text may already be on
    // its way to the other application.
    if (m_phase == Phase::idle || m_phase == Phase::inserting)
        return;
    // Only a listening dictation has a recorder to stop. While transcribing or cleaning, the
    // pending step finds its run number stale and keeps the audio as cancelled by itself.
    if (m_phase == Phase::listening && m_starting) {
        const TakePtr take = std::exchange(m_current, nullptr);
        // Queued now, so it stops the recording that is starting and no later one.
        const QFuture<Recording> stopped = m_recorder.stop();
        ++m_stopping;
        FutureWatch::onDone(*m_starting, this, [this, take, stopped](QFuture<bool> started) {
            if (!started.result()) {
                stopEnded();
                return;
            }
            FutureWatch::onDone(stopped, this, [this, take](QFuture<Recording> done) {
                bool failed = false;
                std::optional<StreamEnd> end;
                // `failed` and `end` are not used here: whatever was recorded becomes a cancelled
                // record, even when the recorder failed to stop.
                take->recording = std::make_shared<const Recording>(stoppedRecording(done, failed, end));
                keepCancelled(take);
                stopEnded();
            });
        });
    }
    // If run 4 is being transcribed, this makes the generation 5. When the text arrives, heard
    // finds that 4 is not current, keeps the recording and shows no text.
    ++m_generation;
    Q_EMIT changed();
    setPhase(Phase::idle);
    if (!m_quitting)
        Tones::play(QString::fromLatin1(SoundStyle::cancelTone));
    Indicator::hide();
    qCInfo(logDictation) << "Cancelled";
}

void DictationSession::finish(const TakePtr &take, qint64 run)
{
    // A recording handed over once the quit kept its dictation is not transcribed any more.
    if (take->settled)
        return;
    // The pointer passed to the transcriber points at the samples but shares ownership of the
    // whole Recording, so they stay valid even if the take is released during the transcription.
    const std::shared_ptr<const Recording> kept = take->recording;
    // The transcriber reads the samples the take holds: a long dictation is never held twice.
    FutureWatch::onDone(m_transcriber->transcribe(std::shared_ptr<const std::vector<float>>(kept, &kept->samples),
                                                  SpeechModel::chosen()),
                        this,
                        [this, take, run](QFuture<QString> done) {
                            QString text;
                            try {
                                text = FutureWatch::valueOf(done);
                            } catch (...) {
                                FailureLog::log(QStringLiteral("Transcription failed"), std::current_exception());
                                endAsFailed(take, run);
                                return;
                            }
                            StopTiming::mark(StopTiming::Step::transcription);
                            heard(take, run, text);
                        });
}

void DictationSession::endAsFailed(const TakePtr &take, qint64 run, std::optional<StreamEnd> end)
{
    // Staleness is tested before settling, because keepCancelled settles the take itself and would
    // do nothing if that had already happened here.
    if (!isCurrent(run)) {
        keepCancelled(take);
        return;
    }
    if (!settle(take))
        return;
    setPhase(Phase::idle);
    const HistoryRecords::Failed failed = m_records.keepFailed(*take, end);
    std::function<void()> typeIt;
    // Without a stored record there is nothing to retry, so the notice receives an empty function.
    if (failed.record) {
        QPointer<DictationSession> self(this);
        // The notice can outlast both the record and the session. The guarded pointers turn a late
        // click into nothing instead of a use of a deleted object.
        QPointer<Dictation> keptRecord(failed.record);
        typeIt = [self, keptRecord] {
            if (self && keptRecord)
                self->m_retry.retry(keptRecord, true);
        };
    }
    showNotice(DictationNotices::failed(failed.notice, std::move(typeIt)));
    Indicator::hide();
}

void DictationSession::heard(const TakePtr &take, qint64 run, const QString &text)
{
    // Checked again in each step that follows a wait, since a cancel can arrive while the
    // transcription, the polish or the rewrite runs.
    if (!isCurrent(run)) {
        keepCancelled(take);
        return;
    }
    FutureWatch::onDone(m_polish.polish(text), this, [this, take, run, text](QFuture<QString> done) {
        polished(take, run, text, done.result());
    });
}

void DictationSession::polished(const TakePtr &take, qint64 run, const QString &text, const QString &fixed)
{
    if (!isCurrent(run)) {
        keepCancelled(take);
        return;
    }
    if (take->settled)
        return;
    StopTiming::mark(StopTiming::Step::polish);
    // An empty result means there is nothing to type, for instance when the polish leaves no word
    // of what was heard. The journal is ended and no history record is made.
    if (fixed.isEmpty()) {
        settle(take);
        take->endJournal();
        setPhase(Phase::idle);
        Notice::show(DictationNotices::nothingHeardText());
        Indicator::hide();
        return;
    }
    // Without a rewrite the polished text is typed as it is, and the missing original tells later
    // steps that no second version exists.
    if (!m_polish.canRewrite()) {
        settle(take);
        insert(take, CleanedText{fixed, std::nullopt});
        return;
    }
    // The take stays unsettled during the rewrite, so a quit in this phase still finds it in
    // m_takes and keeps its audio.
    setPhase(Phase::cleaning);
    Indicator::show(Indicator::State::cleanup);
    m_polish.rewrite(text, fixed, this, [this, take, run](const DictationPolish::Rewrite &rewrite) {
        if (!isCurrent(run)) {
            // A cancelled dictation tells the user nothing more.
            keepCancelled(take);
            return;
        }
        if (!settle(take))
            return;
        StopTiming::mark(StopTiming::Step::cleanup);
        // A message does not end the dictation: the text that came with it is still inserted.
        if (rewrite.message)
            Notice::show(*rewrite.message, std::nullopt, std::nullopt, rewrite.support);
        insert(take, rewrite.cleaned);
    });
}

void DictationSession::insert(const TakePtr &take, const CleanedText &cleaned)
{
    // From here cancel is refused and isBusyAtQuit is true. The take has left m_takes, so a quit
    // must wait for this text instead of keeping the audio.
    setPhase(Phase::inserting);
    // Keys sent while the screen is locked would reach the locker.
    FutureWatch::onDone(m_screenLock.isLocked(), this, [this, take, cleaned](QFuture<bool> locked) {
        // m_quitting is read when the lock check answers, not when it was asked, because the quit
        // may have begun in between.
        if (m_quitting || locked.result()) {
            keepUntyped(take, cleaned);
            return;
        }
        m_typing.type(take, cleaned, [this] { typed(); });
    });
}

void DictationSession::typed()
{
    // The phase changes before the check below, which would otherwise still see inserting and
    // leave the quit waiting until its timeout.
    setPhase(Phase::idle);
    Indicator::hide();
    if (m_settled && !isBusyAtQuit())
        m_settled();
}

void DictationSession::keepUntyped(const TakePtr &take, const CleanedText &cleaned)
{
    // Without a rewrite there is no original, so the same text is recorded for both versions.
    LastDictation::shared().record(cleaned.original.value_or(cleaned.text), cleaned.text);
    // The journal ends only once the text is stored. After a failed save it remains, so the
    // dictation can still be recovered from it.
    if (m_records.saveTyped(take->id, cleaned.text, cleaned.original, take->recording->duration()))
        take->endJournal();
    if (m_quitting) {
        qCInfo(logDictation) << "Quitting: the dictation's text is kept in History, not typed";
    } else {
        qCInfo(logDictation) << "The screen is locked: the dictation's text is kept in History, not typed";
        // Only the first text kept during a lock registers the callback, so this test must come
        // before the append below. Two dictations give one notice, whose Copy action joins both
        // texts with a space.
        if (m_keptWhileLocked.isEmpty())
            m_screenLock.whenUnlocked([this] {
                // Emptying the list lets the next lock register its own callback, and the notice
                // keeps its own copy of the texts.
                const QStringList texts = std::exchange(m_keptWhileLocked, {});
                Notice::show(DictationNotices::keptWhileLockedText(KeepHistory::current() != KeepHistory::off),
                             Notice::Action{QStringLiteral("Copy"), [texts] {
                                                Typing::copyRetried(texts.join(QLatin1Char(' ')), std::nullopt);
                                            }});
            });
        m_keptWhileLocked << cleaned.text;
    }
    typed();
}

// MARK: Takes

bool DictationSession::settle(const TakePtr &take)
{
    // True is returned once per take, and the caller that gets it must store the audio or text or
    // end the journal. Leaving m_takes also hides the take from the quit.
    if (take->settled)
        return false;
    take->settled = true;
    m_takes.removeOne(take);
    return true;
}

void DictationSession::keepCancelled(const TakePtr &take)
{
    if (!settle(take))
        return;
    // A value comes back only when the audio could not be kept, and it is the text to show.
    if (const std::optional<QString> lost = m_records.keepCancelled(*take))
        Notice::show(*lost);
}

void DictationSession::showNotice(const DictationNotices::Message &message)
{
    Notice::show(message.text, message.action);
}

// MARK: Quit

bool DictationSession::isBusyAtQuit() const
{
    // Typing alone holds up a quit. A dictation in an earlier phase is still in m_takes, and
    // keepForQuit stores its audio without waiting for its text.
    return m_phase == Phase::inserting;
}

bool DictationSession::keepForQuit(int waitMs)
{
    // Set first, so that a start is refused and a pending lock check ends in keepUntyped for the
    // rest of this method, including its nested event loop.
    m_quitting = true;
    m_retry.stopForQuit();
    // One deadline covers every wait below. With 3000 ms given and 1200 ms spent on saving, the
    // typing has at most 1800 ms left. The steady clock is not moved by changes to the system
    // time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // A store that another program holds makes each save wait, never past the quit's bound.
    m_context.setLockWait(QuitKeeping::msUntil(deadline));
    if (m_phase == Phase::inserting) {
        m_typing.record();
    } else if (m_phase != Phase::idle) {
        // The recorder stops; what it heard is kept from the journal, not from the stop's answer,
        // which a sound server that does not answer may never give.
        if (m_phase == Phase::listening && m_starting)
            m_recorder.discard();
        // Makes the answers still to come stale. They reach keepCancelled, which does nothing
        // because the loop below has settled their takes.
        ++m_generation;
        Q_EMIT changed();
        setPhase(Phase::idle);
        Indicator::hide();
    }
    // The transcriber's, the cleanup step's and the listening dictations, kept now.
    for (const TakePtr &take : QList<TakePtr>(m_takes)) {
        // settle removes the take from m_takes, which is why the loop walks a copy of the list.
        if (settle(take))
            m_quitKeeping.keep(*take, deadline);
    }
    if (isBusyAtQuit()) {
        // The lock check and the typing report back through this thread's event loop, so blocking
        // here without running one would keep them from ever finishing.
        QEventLoop wait;
        m_settled = [&wait] { wait.quit(); };
        QTimer::singleShot(QuitKeeping::msUntil(deadline), &wait, &QEventLoop::quit);
        wait.exec();
        // The function refers to the local event loop and must be cleared before that loop goes
        // out of scope, or a later typed() would call into it.
        m_settled = nullptr;
    }
    if (isBusyAtQuit())
        qCWarning(logDictation) << "Quitting before the dictation being typed had finished";
    // The deadline counts even when no typing is left: saves that overran it make the result
    // false.
    return !isBusyAtQuit() && std::chrono::steady_clock::now() <= deadline;
}

// MARK: Files

void DictationSession::resumeFilesAwaitingModel()
{
    // The finished download may be of another model than the chosen one, and the waiting files
    // need the chosen one.
    if (!m_downloads.isDownloaded(SpeechModel::chosen()))
        return;
    if (const int files = m_fileQueue->modelInstalled())
        qCInfo(logDictation, "The speech model is installed: %d file(s) that waited for it go again", files);
}
