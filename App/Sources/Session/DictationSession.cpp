#include "Session/DictationSession.h"

#include "Surfaces/Announcement.h"
#include "AudioDevices.h"
#include "AudioFiles.h"
#include "CleanupGuard.h"
#include "Shell/DesktopSettings.h"
#include "Dictation.h"
#include "ExactFix.h"
#include "ExactFixes.h"
#include "FileTranscriptionQueue.h"
#include "Fillers.h"
#include "FinalPeriod.h"
#include "FocusReturn.h"
#include "Session/FutureWatch.h"
#include "Graphemes.h"
#include "Surfaces/Indicator.h"
#include "Inserter.h"
#include "KeepHistory.h"
#include "Session/LastDictation.h"
#include "Log.h"
#include "MediaPause.h"
#include "Microphones.h"
#include "ModelContext.h"
#include "NameTerm.h"
#include "Surfaces/Notice.h"
#include "Session/SharedCleanup.h"
#include "Shell/ShowSettingsRequest.h"
#include "Session/SoundStyle.h"
#include "Session/StartTiming.h"
#include "Session/StopTiming.h"
#include "Session/Tones.h"
#include "Shell/HistoryStore.h"
#include "RecorderStopFailure.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace {

Notice::Action showSettingsAction(const QString &label)
{
    return Notice::Action{label, [] { ShowSettingsRequest::post(); }};
}

Notice::Action desktopSettingsAction(const QString &label, DesktopSettings::Page page)
{
    return Notice::Action{label, [page] { DesktopSettings::open(page); }};
}

const char *outcomeName(InsertOutcome outcome)
{
    switch (outcome) {
    case InsertOutcome::typed:
        return "typed";
    case InsertOutcome::clipboardNoAccessibility:
        return "clipboardNoAccessibility";
    case InsertOutcome::clipboardNoTextField:
        return "clipboardNoTextField";
    }
    return "typed";
}

constexpr double shortestKeptRecording = 0.5;

// Where heard texts are polished: thousands of exact fixes on a long text take a while, and the
// main thread also carries the hotkey.
QThreadPool *polishPool()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setObjectName(QStringLiteral("com.pardu.wendlow.polish"));
        return made;
    }();
    return pool;
}

std::function<void()> &polishWatch()
{
    static std::function<void()> watch;
    return watch;
}

// Logs what failed and the cause in the failure's own words. The recorder's and the recogniser's
// failures carry no dictated text.
void logFailure(const QString &what, const std::exception_ptr &failure)
{
    QString cause;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        cause = QString::fromUtf8(error.what());
    } catch (...) {
        cause = QStringLiteral("an error of unknown type");
    }
    qCCritical(logDictation).noquote() << what + QStringLiteral(": ") + cause;
}

// The recording a stop handed over. When the recorder failed to stop, the cause is logged,
// `failed` becomes true and what it had recorded until then (maybe nothing) is handed over.
Recording stoppedRecording(const QFuture<Recording> &done, bool &failed)
{
    const QString what = QStringLiteral("The recorder did not stop");
    failed = true;
    try {
        Recording recording = FutureWatch::valueOf(done);
        failed = false;
        return recording;
    } catch (const RecorderStopFailure &failure) {
        logFailure(what, std::current_exception());
        return failure.recording();
    } catch (...) {
        logFailure(what, std::current_exception());
        return Recording();
    }
}

} // namespace

// MARK: Construction

DictationSession::DictationSession(ModelContext &context, Parts parts, QObject *parent)
    : QObject(parent)
    , m_transcriber(parts.transcriber ? std::move(parts.transcriber) : std::make_shared<Transcriber>())
    , m_context(context)
    , m_cleanup(parts.cleanup ? std::move(parts.cleanup) : std::make_shared<SharedCleanup>())
    , m_models(parts.models.completed())
{
    m_recorder.onFirstAudio = [] { StartTiming::markFirstAudio(); };
    QPointer<DictationSession> self(this);
    m_recorder.onLevel = [this](float level) {
        QMetaObject::invokeMethod(this, [level] { Indicator::level(level); }, Qt::QueuedConnection);
    };
    // At the recording limit capture has stopped by itself: the dictation ends as a stop does.
    m_recorder.onLimitReached = [this] {
        QMetaObject::invokeMethod(this, [this] { limitReached(); }, Qt::QueuedConnection);
    };
    Tones::preload();
    // A record the store refused waits in the context; any later save that succeeds writes it.
    connect(&m_context, &ModelContext::saved, this, [] { LastDictation::shared().setUnsaved(false); });

    std::weak_ptr<Transcriber> transcriber = m_transcriber;
    m_fileQueue = std::make_unique<FileTranscriptionQueue>(
        [transcriber](const Recording &audio) -> QFuture<QString> {
            if (const auto worker = transcriber.lock())
                return worker->transcribe(audio.samples, SpeechModel::chosen());
            return QtFuture::makeReadyFuture(QString());
        },
        [self](const QString &text) { return self ? self->polish(text) : QtFuture::makeReadyFuture(text); });
}

DictationSession::~DictationSession() = default;

// MARK: Observed state

template <typename T> void DictationSession::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

void DictationSession::setPhase(Phase phase)
{
    const Phase before = m_phase;
    if (before == Phase::listening)
        MediaPause::resumeIfPaused();
    assign(m_phase, phase);
    if (m_onChange)
        m_onChange();
}

void DictationSession::setStartedBy(StartedBy startedBy)
{
    assign(m_startedBy, startedBy);
}

// MARK: Start

void DictationSession::start(StartedBy startedBy)
{
    if (m_phase != Phase::idle)
        return;
    const std::optional<bool> answers = m_microphoneCheck ? m_microphoneCheck() : std::nullopt;
    // The sound server itself is asked only without a reading (value_or would ask it every time).
    if (!(answers ? *answers : AudioDevices::current().answers())) {
        Notice::show(noMicrophoneAccessText(),
                     desktopSettingsAction(QStringLiteral("Open your desktop’s Settings"), DesktopSettings::Page::sound));
        return;
    }
    if (!m_models.isDownloaded(SpeechModel::chosen())) {
        Notice::show(noSpeechModelText(), showSettingsAction(QStringLiteral("Show Speech Settings")));
        return;
    }
    StartTiming::trigger();
    MediaPause::pauseIfPlaying();
    ++m_generation;
    Q_EMIT changed();
    const qint64 run = m_generation;
    setStartedBy(startedBy);
    setPhase(Phase::listening);
    Indicator::show(Indicator::State::starting);
    beginListening(run);
}

void DictationSession::beginListening(qint64 run)
{
    // An earlier start task is left to finish on its own.
    m_starting = startMicrophone(run);
    Q_EMIT changed();
}

QFuture<bool> DictationSession::startMicrophone(qint64 run)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> result = promise->future();
    FutureWatch::onDone(m_recorder.start(Microphones::chosen()), this,
                        [this, run, promise](QFuture<std::optional<CaptureError>> started) {
                            bool ok = false;
                            try {
                                ok = !FutureWatch::valueOf(started).has_value();
                            } catch (...) {
                                logFailure(QStringLiteral("The recorder did not start"), std::current_exception());
                            }
                            if (ok) {
                                if (const auto report = m_recorder.lastStart())
                                    StartTiming::setMicStart(*report);
                                if (isCurrent(run) && m_phase == Phase::listening) {
                                    Tones::start();
                                    StartTiming::markTone();
                                    // The name comes from the start itself: looking it up again
                                    // would ask the sound server on the main thread.
                                    const auto report = m_recorder.lastStart();
                                    Indicator::show(Indicator::State::listening,
                                                    report ? std::optional<QString>(report->micName) : std::nullopt);
                                    Announcement::post(QStringLiteral("Listening"));
                                }
                                qCInfo(logDictation) << "Listening";
                            } else {
                                if (isCurrent(run)) {
                                    setPhase(Phase::idle);
                                    Indicator::hide();
                                }
                                Notice::show(noWorkingMicrophoneText(),
                                             showSettingsAction(QStringLiteral("Show Microphone Settings")));
                            }
                            promise->addResult(ok);
                            promise->finish();
                        });
    return result;
}

void DictationSession::holdToTalkEnded()
{
    if (m_phase == Phase::listening && m_startedBy == StartedBy::holdToTalk)
        setStartedBy(StartedBy::toggle);
}

// MARK: Stop, finish and cancel

void DictationSession::stop()
{
    if (m_phase != Phase::listening)
        return;
    const qint64 run = m_generation;
    StopTiming::begin();
    const auto starting = m_starting;
    // The stop is queued on the recorder now, right behind this dictation's start, so it can
    // only ever end this recording; the recorder stops while the tone and indicator change.
    const std::optional<QFuture<Recording>> stopped =
        starting ? std::optional<QFuture<Recording>>(m_recorder.stop()) : std::nullopt;
    setPhase(Phase::transcribing);
    Tones::stop();
    Indicator::show(Indicator::State::typing);
    Announcement::post(QStringLiteral("Writing it down"));

    if (!starting)
        return;
    ++m_stopping;
    FutureWatch::onDone(*starting, this, [this, run, stopped = *stopped](QFuture<bool> started) {
        if (!started.result()) {
            stopEnded();
            return;
        }
        FutureWatch::onDone(stopped, this, [this, run](QFuture<Recording> done) {
            bool failed = false;
            Recording recording = stoppedRecording(done, failed);
            StopTiming::mark(StopTiming::Step::recorderStop);
            if (failed) {
                endAsFailed(recording, run);
            } else {
                qCInfo(logDictation).noquote()
                    << QString::asprintf("Transcribing %.2f s", recording.duration());
                finish(std::move(recording), run);
            }
            stopEnded();
        });
    });
}

void DictationSession::stopEnded()
{
    --m_stopping;
    if (m_settled && !isBusyAtQuit())
        m_settled();
}

void DictationSession::limitReached()
{
    if (m_phase != Phase::listening)
        return;
    qCInfo(logDictation) << "The recording reached its limit";
    stop();
    Notice::show(recordingLimitText());
}

void DictationSession::cancel()
{
    if (m_phase == Phase::idle || m_phase == Phase::inserting)
        return;
    if (m_phase == Phase::listening && m_starting) {
        // Queued now, so it stops the recording that is starting and no later one.
        const QFuture<Recording> stopped = m_recorder.stop();
        ++m_stopping;
        FutureWatch::onDone(*m_starting, this, [this, stopped](QFuture<bool> started) {
            if (!started.result()) {
                stopEnded();
                return;
            }
            FutureWatch::onDone(stopped, this, [this](QFuture<Recording> done) {
                bool failed = false;
                keepCancelled(stoppedRecording(done, failed));
                stopEnded();
            });
        });
    }
    ++m_generation;
    Q_EMIT changed();
    setPhase(Phase::idle);
    if (!m_quitting)
        Tones::play(QString::fromLatin1(SoundStyle::cancelTone));
    Indicator::hide();
    qCInfo(logDictation) << "Cancelled";
}

void DictationSession::finish(Recording recording, qint64 run)
{
    // A recording handed over while quitting is kept at once: nothing is transcribed any more.
    if (m_quitting) {
        keepCancelled(recording);
        return;
    }
    // One copy goes to the recogniser; the session keeps the other, shared by every later step,
    // for the record of a failed or cancelled dictation.
    const auto kept = std::make_shared<const Recording>(std::move(recording));
    m_unsaved.append(kept);
    FutureWatch::onDone(m_transcriber->transcribe(kept->samples, SpeechModel::chosen()), this,
                        [this, kept, run](QFuture<QString> done) {
                            QString text;
                            try {
                                text = FutureWatch::valueOf(done);
                            } catch (...) {
                                logFailure(QStringLiteral("Transcription failed"), std::current_exception());
                                if (take(kept))
                                    endAsFailed(*kept, run);
                                return;
                            }
                            StopTiming::mark(StopTiming::Step::transcription);
                            heard(kept, run, text);
                        });
}

void DictationSession::endAsFailed(const Recording &recording, qint64 run)
{
    if (!isCurrent(run)) {
        keepCancelled(recording);
        return;
    }
    setPhase(Phase::idle);
    bool stored = false;
    if (Dictation *record = save(recording, DictationStatus::failed, &stored)) {
        QPointer<DictationSession> self(this);
        QPointer<Dictation> kept(record);
        const QString text = !stored                     ? transcriptionFailedNotStoredText()
                             : HistoryStore::isTemporary() ? transcriptionFailedTemporaryText()
                                                           : transcriptionFailedText();
        Notice::show(text,
                     Notice::Action{QStringLiteral("Type It"), [self, kept] {
                                        if (self && kept)
                                            self->retry(kept, true);
                                    }});
    } else {
        Notice::show(transcriptionFailedUnsavedText());
    }
    Indicator::hide();
}

void DictationSession::heard(const std::shared_ptr<const Recording> &recording, qint64 run, const QString &text)
{
    if (!isCurrent(run)) {
        keepCancelled(recording);
        return;
    }
    FutureWatch::onDone(polish(text), this, [this, recording, run, text](QFuture<QString> done) {
        polished(recording, run, text, done.result());
    });
}

void DictationSession::polished(const std::shared_ptr<const Recording> &recording, qint64 run, const QString &text,
                                const QString &fixed)
{
    if (!isCurrent(run)) {
        keepCancelled(recording);
        return;
    }
    StopTiming::mark(StopTiming::Step::polish);
    if (fixed.isEmpty()) {
        take(recording);
        setPhase(Phase::idle);
        Notice::show(nothingHeardText());
        Indicator::hide();
        return;
    }
    if (!m_cleanup->isReady()) {
        take(recording);
        insert(*recording, Cleaned{fixed, std::nullopt});
        return;
    }
    setPhase(Phase::cleaning);
    Indicator::show(Indicator::State::cleanup);
    FutureWatch::onDone(m_cleanup->clean(fixed, terms()), this,
                        [this, recording, run, text, fixed](QFuture<QString> done) {
                            std::optional<QString> message;
                            std::optional<QString> support;
                            std::optional<QString> answer;
                            try {
                                answer = FutureWatch::valueOf(done);
                            } catch (const CleanupGuard::Rejection &rejection) {
                                const QString description = rejection.errorDescription();
                                message = description.isEmpty() ? cleanupFailedText() : description;
                                support = cleanupRejectedSupportText();
                            } catch (...) {
                                qCCritical(logDictation) << "Cleanup failed";
                                message = cleanupFailedText();
                            }
                            const auto cleaned = [this, recording, run, text, fixed, message,
                                                  support](const std::optional<QString> &refixed) {
                                if (!isCurrent(run)) {
                                    // A cancelled dictation tells the user nothing more.
                                    keepCancelled(recording);
                                    return;
                                }
                                take(recording);
                                StopTiming::mark(StopTiming::Step::cleanup);
                                Cleaned result{fixed, std::nullopt};
                                if (refixed) {
                                    result.text = *refixed;
                                    if (*refixed != fixed)
                                        result.original = text;
                                }
                                if (message)
                                    Notice::show(*message, std::nullopt, std::nullopt, support);
                                insert(*recording, result);
                            };
                            if (!answer) {
                                cleaned(std::nullopt);
                                return;
                            }
                            FutureWatch::onDone(applyFixes(*answer), this, [cleaned](QFuture<QString> refixed) {
                                cleaned(refixed.result());
                            });
                        });
}

void DictationSession::insert(const Recording &recording, const Cleaned &cleaned)
{
    setPhase(Phase::inserting);
    m_typing = Typing{cleaned, recording.duration(), std::nullopt};
    FutureWatch::onDone(FocusReturn::shared().returnFocusIfNeeded(), this, [this](QFuture<void>) {
        StopTiming::mark(StopTiming::Step::focusReturn);
        // One reading serves the final period and the insertion.
        FutureWatch::onDone(Inserter::shared().read(), this, [this](QFuture<Inserter::Reading> read) {
            StopTiming::mark(StopTiming::Step::fieldReading);
            const Inserter::Reading reading = read.result();
            const QString typed =
                FinalPeriod::adjust(m_typing->cleaned.text, FinalPeriod::field(reading.accessibility, reading.element));
            if (!m_typing->saved)
                m_typing->cleaned.text = typed;
            // The record is stored as soon as the text has left, not after the clipboard's restore.
            QPointer<DictationSession> self(this);
            const auto handedOver = [self] {
                if (self)
                    self->recordTyped();
            };
            FutureWatch::onDone(Inserter::shared().insert(typed, reading, handedOver), this,
                                [this, typed](QFuture<InsertResult> inserted) {
                                    StopTiming::mark(StopTiming::Step::insertion);
                                    const InsertOutcome outcome = inserted.result().outcome;
                                    const bool saved = recordTyped();
                                    m_typing.reset();
                                    qCInfo(logDictation).noquote() << QString::asprintf(
                                        "Inserted %ld characters: %s", long(Graphemes::count(typed)),
                                        outcomeName(outcome));
                                    reportClipboard(outcome, saved);
                                    setPhase(Phase::idle);
                                    Indicator::hide();
                                    if (m_settled && !isBusyAtQuit())
                                        m_settled();
                                });
        });
    });
}

bool DictationSession::recordTyped()
{
    if (!m_typing)
        return true;
    if (!m_typing->saved) {
        const Cleaned &cleaned = m_typing->cleaned;
        // Without a rewrite the typed text is what was heard.
        LastDictation::shared().record(cleaned.original.value_or(cleaned.text), cleaned.text);
        m_typing->saved = saveTyped(cleaned.text, cleaned.original, m_typing->duration);
    }
    return *m_typing->saved;
}

// MARK: Quit

bool DictationSession::take(const std::shared_ptr<const Recording> &recording)
{
    return m_unsaved.removeOne(recording);
}

bool DictationSession::isBusyAtQuit() const
{
    return m_stopping > 0 || m_phase == Phase::inserting;
}

bool DictationSession::keepForQuit(int waitMs)
{
    m_quitting = true;
    if (m_phase == Phase::inserting) {
        recordTyped();
    } else if (m_phase != Phase::idle) {
        qCInfo(logDictation) << "Quitting during a dictation: it is kept as cancelled";
        cancel();
    }
    // What the transcriber or the cleanup step still holds is kept now, not once it answers.
    for (const auto &recording : std::exchange(m_unsaved, {}))
        keepCancelled(*recording);
    if (!isBusyAtQuit())
        return true;
    QEventLoop wait;
    m_settled = [&wait] { wait.quit(); };
    QTimer::singleShot(waitMs, &wait, &QEventLoop::quit);
    wait.exec();
    m_settled = nullptr;
    if (isBusyAtQuit())
        qCWarning(logDictation) << "Quitting before the dictation was kept";
    return !isBusyAtQuit();
}

// MARK: Text

QFuture<QString> DictationSession::polish(const QString &heard) const
{
    // The rules and the setting are read here, on the main thread; the work runs on a worker.
    const bool fillers = Fillers::enabled();
    return QtConcurrent::run(polishPool(), [rules = fixRules(), fillers, heard, watch = polishWatch()] {
        if (watch)
            watch();
        return ExactFixes::apply(rules, fillers ? Fillers::remove(heard) : heard).trimmed();
    });
}

QFuture<QString> DictationSession::applyFixes(const QString &text) const
{
    return QtConcurrent::run(polishPool(), [rules = fixRules(), text, watch = polishWatch()] {
        if (watch)
            watch();
        return ExactFixes::apply(rules, text).trimmed();
    });
}

void DictationSession::setPolishWatchForTesting(std::function<void()> watch)
{
    polishWatch() = std::move(watch);
}

QList<ExactFixes::Rule> DictationSession::fixRules() const
{
    QList<ExactFixes::Rule> rules;
    if (const auto fixes = m_context.fetch<ExactFix>()) {
        for (const ExactFix *fix : *fixes)
            rules.append(ExactFixes::Rule{fix->variants(), fix->replacement()});
    }
    return rules;
}

QStringList DictationSession::terms() const
{
    QStringList terms;
    if (const auto names = m_context.fetch<NameTerm>()) {
        for (const NameTerm *name : *names)
            terms.append(name->term());
    }
    return terms;
}

void DictationSession::reportClipboard(InsertOutcome outcome, bool saved)
{
    // Where the text went comes first; that History could not keep it follows.
    const QString unsaved = saved ? QString() : QLatin1Char(' ') + historyNotSavedText();
    switch (outcome) {
    case InsertOutcome::typed:
        Announcement::post(QStringLiteral("Typed"));
        if (!saved)
            Notice::show(historyNotSavedText());
        break;
    case InsertOutcome::clipboardNoAccessibility:
        Announcement::post(QStringLiteral("Copied to clipboard."));
        Notice::show(QStringLiteral("Copied to clipboard. Press Ctrl+V to paste. Allow Accessibility to "
                                    "insert text automatically.")
                         + unsaved,
                     desktopSettingsAction(QStringLiteral("Open Accessibility Settings"),
                                           DesktopSettings::Page::accessibility));
        break;
    case InsertOutcome::clipboardNoTextField:
        Announcement::post(copiedText());
        Notice::show(QStringLiteral("Your text is on the clipboard. Click in a text box and press Ctrl+V to paste.")
                     + unsaved);
        break;
    }
}

// MARK: History records and retry

void DictationSession::keepCancelled(const std::shared_ptr<const Recording> &recording)
{
    if (take(recording))
        keepCancelled(*recording);
}

void DictationSession::keepCancelled(const Recording &recording)
{
    bool stored = false;
    const Dictation *record = save(recording, DictationStatus::cancelled, &stored);
    // Too short to keep is not a failure; the program that is quitting tells nothing more.
    if (m_quitting || recording.duration() < shortestKeptRecording || (record && stored))
        return;
    Notice::show(record ? cancelledNotStoredText() : cancelledNotKeptText());
}

Dictation *DictationSession::save(const Recording &recording, DictationStatus status, bool *stored)
{
    if (recording.duration() < shortestKeptRecording)
        return nullptr;
    const auto fileName = AudioFiles::save(recording.samples, Recording::sampleRate);
    if (!fileName)
        return nullptr;
    auto *record = new Dictation({.status = status, .audioFileName = fileName, .duration = recording.duration()});
    m_context.insert(record);
    const bool written = m_context.save();
    if (!written)
        qCCritical(logDictation) << "History could not keep the recording: it waits for the next save";
    if (stored)
        *stored = written;
    Q_EMIT recordSaved(record);
    return record;
}

bool DictationSession::saveTyped(const QString &text, const std::optional<QString> &original, double duration)
{
    if (KeepHistory::current() == KeepHistory::off) {
        LastDictation::shared().setUnsaved(false);
        return true;
    }
    auto *record = new Dictation({.text = text, .originalText = original, .status = DictationStatus::typed,
                                  .duration = duration});
    m_context.insert(record);
    const bool saved = m_context.save();
    if (!saved)
        qCCritical(logDictation) << "History could not keep the dictation: it waits for the next save";
    LastDictation::shared().setUnsaved(!saved);
    Q_EMIT recordSaved(record);
    return saved;
}

void DictationSession::retry(Dictation *record, bool typeIt)
{
    if (!record || m_retrying.contains(record->id()))
        return;
    const auto fileName = record->audioFileName();
    const auto samples = fileName ? AudioFiles::load(*fileName) : std::nullopt;
    if (!samples) {
        Notice::show(recordingGoneText());
        return;
    }
    const QUuid id = record->id();
    m_retrying.insert(id);
    Q_EMIT changed();
    QPointer<Dictation> kept(record);
    const auto ended = [this, id] {
        m_retrying.remove(id);
        Q_EMIT changed();
    };
    FutureWatch::onDone(m_transcriber->transcribe(std::move(*samples), SpeechModel::chosen()), this,
                        [this, kept, typeIt, ended](QFuture<QString> done) {
                            QString text;
                            try {
                                text = FutureWatch::valueOf(done);
                            } catch (...) {
                                logFailure(QStringLiteral("Transcription failed"), std::current_exception());
                                Notice::show(retryFailedText());
                                ended();
                                return;
                            }
                            FutureWatch::onDone(polish(text), this, [this, kept, typeIt, ended](QFuture<QString> done) {
                                const QString fixed = done.result();
                                if (fixed.isEmpty()) {
                                    Notice::show(retryNothingHeardText());
                                } else if (kept) {
                                    retried(kept, typeIt, fixed);
                                    return;
                                }
                                ended();
                            });
                        });
}

void DictationSession::retried(Dictation *record, bool typeIt, const QString &text)
{
    const QUuid id = record->id();
    const auto oldAudio = record->audioFileName();
    if (KeepHistory::current() == KeepHistory::off) {
        m_context.remove(record);
    } else {
        record->setText(text);
        record->setStatus(DictationStatus::typed);
        record->setAudioFileName(std::nullopt);
    }
    // The audio goes only once the store no longer needs it, so a failed save loses nothing.
    const bool saved = m_context.save();
    if (saved)
        AudioFiles::remove(oldAudio);
    Q_EMIT recordSaved(record);
    LastDictation::shared().record(text, std::nullopt);
    LastDictation::shared().setUnsaved(!saved);

    const auto done = [this, id] {
        m_retrying.remove(id);
        Q_EMIT changed();
    };
    if (!typeIt) {
        QGuiApplication::clipboard()->setText(text);
        Announcement::post(copiedText());
        Notice::show(saved ? copiedText() : copiedText() + QLatin1Char(' ') + historyNotSavedText());
        done();
        return;
    }
    FutureWatch::onDone(FocusReturn::shared().returnFocusIfNeeded(), this, [this, text, done, saved](QFuture<void>) {
        FutureWatch::onDone(Inserter::shared().read(), this, [this, text, done, saved](QFuture<Inserter::Reading> read) {
            const Inserter::Reading reading = read.result();
            const QString typed =
                FinalPeriod::adjust(text, FinalPeriod::field(reading.accessibility, reading.element));
            FutureWatch::onDone(Inserter::shared().insert(typed, reading), this, [done, saved](QFuture<InsertResult> inserted) {
                reportClipboard(inserted.result().outcome, saved);
                done();
            });
        });
    });
}

// MARK: Speech-model preparation and download

void DictationSession::preloadModel()
{
    const SpeechModel model = SpeechModel::chosen();
    if (!m_models.isDownloaded(model))
        return;
    // Nothing waits on the load; a dictation that needs the model meets its failure itself.
    m_transcriber->prepare(model);
    resumeFilesAwaitingModel();
}

void DictationSession::resumeFilesAwaitingModel()
{
    if (!m_models.isDownloaded(SpeechModel::chosen()))
        return;
    if (const int files = m_fileQueue->modelInstalled())
        qCInfo(logDictation, "The speech model is installed: %d file(s) that waited for it go again", files);
}

std::optional<DownloadProblem> DictationSession::spaceProblem() const
{
    return DownloadProblem::spaceCheck(DownloadProblem::speechModelSpace, m_models.availableSpace());
}

void DictationSession::track(double fraction)
{
    m_estimate.record(fraction, StartTiming::uptime());
    assign(m_modelTimeLeft, m_estimate.text());
}

void DictationSession::startDownload(SpeechModel model)
{
    if (m_downloadingModel || m_modelStage)
        return;
    assign(m_failedDownload, std::optional<SpeechModel>());
    assign(m_failedDownloadProblem, std::optional<DownloadProblem>());
    if (const auto problem = spaceProblem()) {
        assign(m_failedDownload, std::optional<SpeechModel>(model));
        assign(m_failedDownloadProblem, problem);
        return;
    }
    assign(m_downloadingModel, std::optional<SpeechModel>(model));
    assign(m_modelProgress, 0.0);
    m_estimate = TimeRemaining();
    runDownload(model, ++m_downloadGeneration, false);
}

void DictationSession::downloadModel()
{
    if (m_modelStage || m_downloadingModel)
        return;
    assign(m_modelDownloadProblem, std::optional<DownloadProblem>());
    assign(m_modelDownloadCancelled, false);
    if (const auto problem = spaceProblem()) {
        assign(m_modelDownloadProblem, problem);
        return;
    }
    assign(m_modelStage, std::optional(Transcriber::DownloadStage::downloadingAt(0)));
    m_estimate = TimeRemaining();
    runDownload(SpeechModel::chosen(), ++m_downloadGeneration, true);
}

namespace {

// One download task: its own end, and the preparation it runs once the previous task ended.
struct DownloadRun
{
    QPromise<void> end;
    QFuture<void> preparation;
    bool cancelled = false;
    bool started = false;
};

} // namespace

void DictationSession::runDownload(SpeechModel model, int number, bool firstRun)
{
    auto run = std::make_shared<DownloadRun>();
    run->end.start();
    const std::optional<QFuture<void>> previous = m_downloadTask;
    m_downloadTask = run->end.future();
    m_cancelDownloadRun = [run] {
        run->cancelled = true;
        if (run->started)
            run->preparation.cancel();
    };

    const auto progress = [this, model, number, firstRun](const Transcriber::DownloadStage &stage) {
        QMetaObject::invokeMethod(this, [this, model, number, firstRun, stage] {
            if (number != m_downloadGeneration)
                return;
            if (firstRun) {
                if (!m_modelStage)
                    return;
                assign(m_modelStage, std::optional(stage));
                if (stage.kind == Transcriber::DownloadStage::downloading)
                    track(stage.fraction);
                return;
            }
            if (m_downloadingModel != std::optional<SpeechModel>(model))
                return;
            if (stage.kind == Transcriber::DownloadStage::preparing) {
                assign(m_modelProgress, 1.0);
                assign(m_modelTimeLeft, QStringLiteral("Getting the model ready…"));
            } else {
                assign(m_modelProgress, stage.fraction);
                track(stage.fraction);
            }
        }, Qt::QueuedConnection);
    };

    const auto ended = [this, run, model, number, firstRun](bool cancelled, bool wasComplete,
                                                            const QFuture<void> &preparation) {
        const bool current = number == m_downloadGeneration;
        if (cancelled) {
            // Files that were complete before this download began are the user's model, not a
            // partial download.
            if (!wasComplete)
                m_models.remove(model);
        } else {
            std::optional<DownloadProblem> problem;
            try {
                QFuture<void>(preparation).waitForFinished();
            } catch (const SpeechFailure &failure) {
                problem = DownloadProblem(failure);
            } catch (...) {
                problem = DownloadProblem::make(DownloadProblem::unknown);
            }
            if (problem && current) {
                qCCritical(logDictation).noquote()
                    << QStringLiteral("Speech model download failed: %1").arg(problem->description());
                if (firstRun) {
                    assign(m_modelDownloadProblem, problem);
                } else {
                    assign(m_failedDownload, std::optional<SpeechModel>(model));
                    assign(m_failedDownloadProblem, problem);
                    Notice::show(downloadFailedText(*problem));
                }
            }
            if (firstRun && current) {
                assign(m_modelStage, std::optional<Transcriber::DownloadStage>());
                if (m_models.isDownloaded(model))
                    assign(m_modelDownloadCancelled, false);
            }
        }
        if (!firstRun && current && m_downloadingModel)
            assign(m_downloadingModel, std::optional<SpeechModel>());
        if (cancelled || !firstRun)
            assign(m_modelsChanged, m_modelsChanged + 1);
        if (!cancelled)
            resumeFilesAwaitingModel();
        run->end.finish();
    };

    const auto begin = [this, run, model, progress, ended] {
        if (run->cancelled) {
            ended(true, true, QFuture<void>());
            return;
        }
        const bool wasComplete = m_models.isDownloaded(model);
        run->started = true;
        run->preparation = m_transcriber->prepare(model, progress);
        FutureWatch::onDone(run->preparation, this, [run, ended, wasComplete](QFuture<void> done) {
            // A failed future also reads as cancelled: only one without its exception was.
            bool failed = false;
            try {
                done.waitForFinished();
            } catch (...) {
                failed = true;
            }
            ended(run->cancelled || (done.isCanceled() && !failed), wasComplete, done);
        });
    };

    if (previous && !previous->isFinished())
        FutureWatch::onDone(*previous, this, [begin](QFuture<void>) { begin(); });
    else
        begin();
}

void DictationSession::cancelDownload()
{
    if (m_cancelDownloadRun)
        m_cancelDownloadRun();
    ++m_downloadGeneration;
    const bool wasFirstRun = m_modelStage.has_value();
    assign(m_downloadingModel, std::optional<SpeechModel>());
    assign(m_modelStage, std::optional<Transcriber::DownloadStage>());
    assign(m_modelDownloadProblem, std::optional<DownloadProblem>());
    if (wasFirstRun)
        assign(m_modelDownloadCancelled, true);
    assign(m_modelsChanged, m_modelsChanged + 1);
}

void DictationSession::remove(SpeechModel model)
{
    if (model == SpeechModel::chosen())
        return;
    if (m_downloadingModel == std::optional<SpeechModel>(model))
        return;
    QMetaObject::invokeMethod(this, [this, model] {
        m_transcriber->unload(model);
        m_models.remove(model);
        assign(m_modelsChanged, m_modelsChanged + 1);
    }, Qt::QueuedConnection);
}

// MARK: Texts

QString DictationSession::noMicrophoneAccessText()
{
    return QStringLiteral("Wendlow doesn’t have microphone access. Turn on Wendlow in your desktop’s "
                          "Settings > Privacy & Security > Microphone.");
}

QString DictationSession::noSpeechModelText()
{
    return QStringLiteral("Wendlow’s speech model isn’t installed. Download it in Settings > Speech recognition.");
}

QString DictationSession::noWorkingMicrophoneText()
{
    return QStringLiteral("Wendlow can’t find a working microphone. Open the lid or plug in a mic, or "
                          "choose one in Settings > Microphone.");
}

QString DictationSession::transcriptionFailedText()
{
    return QStringLiteral("Wendlow couldn’t turn that recording into text. Your audio is saved in History.");
}

QString DictationSession::transcriptionFailedUnsavedText()
{
    return QStringLiteral("Wendlow couldn’t turn that recording into text. Try dictating again.");
}

QString DictationSession::transcriptionFailedNotStoredText()
{
    return QStringLiteral("Wendlow couldn’t turn that recording into text or save it in History. Your audio "
                          "is kept until you quit.");
}

QString DictationSession::transcriptionFailedTemporaryText()
{
    return QStringLiteral("Wendlow couldn’t turn that recording into text. Your audio is kept in History only "
                          "until you quit.");
}

QString DictationSession::cancelledNotKeptText()
{
    return QStringLiteral("Wendlow couldn’t keep the recording of the cancelled dictation. If your disk is full, "
                          "free up some space.");
}

QString DictationSession::cancelledNotStoredText()
{
    return QStringLiteral("Wendlow couldn’t save the recording of the cancelled dictation in History, so it’s "
                          "kept only until you quit. If your disk is full, free up some space.");
}

QString DictationSession::historyNotSavedText()
{
    return QStringLiteral("Wendlow couldn’t save this dictation in History, so it’s kept only until you "
                          "quit. If your disk is full, free up some space.");
}

QString DictationSession::nothingHeardText()
{
    return QStringLiteral("Wendlow didn’t hear anything, so nothing was typed. If you spoke, check your "
                          "microphone in Settings > Microphone.");
}

QString DictationSession::cleanupFailedText()
{
    return QStringLiteral("AI cleanup didn’t finish this time, so Wendlow typed your exact words.");
}

QString DictationSession::cleanupRejectedSupportText()
{
    return QStringLiteral("AI cleanup was rejected by its safety check, so Wendlow typed the exact words.");
}

QString DictationSession::recordingGoneText()
{
    return QStringLiteral("That recording is no longer on this computer.");
}

QString DictationSession::retryFailedText()
{
    return QStringLiteral("Wendlow still couldn’t turn that recording into text. It’s kept in History.");
}

QString DictationSession::retryNothingHeardText()
{
    return QStringLiteral("Wendlow didn’t hear any words in that recording.");
}

QString DictationSession::recordingLimitText()
{
    return QStringLiteral("Wendlow stopped listening because the dictation reached its longest length. "
                          "What you said until then is typed.");
}

QString DictationSession::copiedText()
{
    return QStringLiteral("Copied to clipboard. Paste it where you want it.");
}

QString DictationSession::downloadFailedText(const DownloadProblem &problem)
{
    return QStringLiteral("The speech model didn’t finish downloading. ") + problem.message(QStringLiteral("Download"));
}
