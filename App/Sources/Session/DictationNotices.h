#pragma once

#include "CaptureKit/StreamEnd.h"
#include "InsertKit/InsertOutcome.h"
#include "SpeechKit/DownloadProblem.h"
#include "Surfaces/Notice.h"
#include "Utils/WriteFailure.h"

#include <QString>

#include <functional>
#include <optional>

// What a dictation tells the user: each notice whole (its sentence and, where it has one, its
// button's title and action) and the announcements a screen reader hears. The session shows
// them; the sentences are also functions of their own, which tests compare against.
namespace DictationNotices {

// A notice as it is shown.
struct Message
{
    QString text;
    std::optional<Notice::Action> action;
};

// The start refused: no speech model (shows Wendlow's speech settings), no working microphone
// (shows the microphone settings), a sound server that does not answer.
Message noSpeechModel();
Message noWorkingMicrophone();
Message soundServerDown();
// A dictation that ended without text; `sentence` says where its audio went
// (HistoryRecords::failedText). With `typeIt` the notice offers "Type It", which runs it.
Message failed(const QString &sentence, std::function<void()> typeIt = {});
// Where a typed dictation's text went, and that History could not keep it (`unsaved`, why);
// none when it was typed and kept.
std::optional<Message> afterTyping(InsertOutcome outcome, std::optional<WriteFailure> unsaved);
// A retried record's text put on the clipboard.
Message copiedRetried(std::optional<WriteFailure> unsaved);

// What a screen reader hears as a dictation listens, is written down, and leaves.
QString listeningAnnouncement();
QString writingAnnouncement();
QString announcement(InsertOutcome outcome);

QString noSpeechModelText();
QString noWorkingMicrophoneText();
// The sound server does not answer (it is stopped, or frozen): nothing can listen.
QString soundServerDownText();
// Dictations were not typed while the screen was locked; `inHistory` when History keeps them.
QString keptWhileLockedText(bool inHistory);
QString transcriptionFailedText();
QString transcriptionFailedUnsavedText();
QString transcriptionFailedNotStoredText(WriteFailure failure);
QString transcriptionFailedTemporaryText();
// A recording whose stream ended by itself: what happened, and where its audio went.
QString streamEndedText(StreamEnd cause);
QString streamEndedTemporaryText(StreamEnd cause);
QString streamEndedNotStoredText(StreamEnd cause, WriteFailure failure);
QString streamEndedUnsavedText(StreamEnd cause);
QString cancelledNotKeptText(WriteFailure failure);
QString cancelledNotStoredText(WriteFailure failure);
QString historyNotSavedText(WriteFailure failure);
// What the user can do about a failed write.
QString writeFailureAdvice(WriteFailure failure);
QString quitLossText(WriteFailure failure);
// The disk stopped taking a dictation while it was recorded; the quit kept the `seconds` before.
QString quitCutText(double seconds, WriteFailure failure);
QString nothingHeardText();
QString cleanupFailedText();
QString cleanupRejectedSupportText();
QString recordingGoneText();
QString retryFailedText();
QString retryNothingHeardText();
QString copiedText();
// The text went to the clipboard: typing was not allowed, or no text box had focus.
QString copiedNoAccessibilityText();
QString copiedNoTextFieldText();
QString recordingLimitText();
QString downloadFailedText(const DownloadProblem &problem);

} // namespace DictationNotices
