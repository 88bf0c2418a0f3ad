#pragma once

#include "CaptureKit/StreamEnd.h"
#include "Services/DesktopSettings.h"
#include "SpeechKit/DownloadProblem.h"
#include "Surfaces/Notice.h"
#include "Utils/WriteFailure.h"

#include <QString>

// The texts of the notices a dictation shows, and their actions.
namespace DictationNotices {

// An action that opens Wendlow's Settings, or a page of the desktop's.
Notice::Action showSettingsAction(const QString &label);
Notice::Action desktopSettingsAction(const QString &label, DesktopSettings::Page page);

QString noMicrophoneAccessText();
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
