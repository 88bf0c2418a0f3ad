/*
 * Builds the notices and spoken announcements of a dictation from fixed sentences. The Message
 * functions choose a sentence and, where there is something to press, attach an action that runs
 * later; the text functions only return wording and keep no state. Sentences about a failed write
 * end with writeFailureAdvice, so the reason for a failure is worded in one place. Pieces are
 * joined as plain strings, so one side of each join must carry the space.
 */
#include "Session/DictationNotices.h"

#include "Services/DesktopSettings.h"
#include "Services/ShowSettingsRequest.h"

#include <cmath>
#include <utility>

namespace DictationNotices {

namespace {

// An action that opens Wendlow's Settings, or a page of the desktop's.
Notice::Action showSettingsAction(const QString &label)
{
    return Notice::Action{label, [] { ShowSettingsRequest::post(); }};
}

Notice::Action desktopSettingsAction(const QString &label, DesktopSettings::Page page)
{
    // The page is captured by value because the action runs after this call has returned.
    return Notice::Action{label, [page] { DesktopSettings::open(page); }};
}

// A sentence, then that History could not keep the dictation.
QString withUnsaved(const QString &sentence, std::optional<WriteFailure> unsaved)
{
    // Adds the separating space itself, so `sentence` must come without one at its end.
    return unsaved ? sentence + QLatin1Char(' ') + historyNotSavedText(*unsaved) : sentence;
}

} // namespace

Message noSpeechModel()
{
    return {noSpeechModelText(), showSettingsAction(QStringLiteral("Show Speech Settings"))};
}

Message noWorkingMicrophone()
{
    return {noWorkingMicrophoneText(), showSettingsAction(QStringLiteral("Show Microphone Settings"))};
}

Message soundServerDown()
{
    return {soundServerDownText(), std::nullopt};
}

Message failed(const QString &sentence, std::function<void()> typeIt)
{
    // An empty function gets no button, since calling it would throw std::bad_function_call.
    if (!typeIt)
        return {sentence, std::nullopt};
    return {sentence, Notice::Action{QStringLiteral("Type It"), std::move(typeIt)}};
}

std::optional<Message> afterTyping(InsertOutcome outcome, std::optional<WriteFailure> unsaved)
{
    // Where the text went comes first; that History could not keep it follows.
    switch (outcome) {
    // The text is already where the user wanted it, so only a failed save is worth a notice; typed
    // and kept is the one listed outcome that stays silent.
    case InsertOutcome::typed:
        if (unsaved)
            return Message{historyNotSavedText(*unsaved), std::nullopt};
        return std::nullopt;
    case InsertOutcome::clipboardNoAccessibility:
        // This case has a button because a desktop setting can change it; the missing text field
        // below only needs a click by the user.
        return Message{withUnsaved(copiedNoAccessibilityText(), unsaved),
                       desktopSettingsAction(QStringLiteral("Open Accessibility Settings"),
                                             DesktopSettings::Page::accessibility)};
    case InsertOutcome::clipboardNoTextField:
        return Message{withUnsaved(copiedNoTextFieldText(), unsaved), std::nullopt};
    }
    // Reached only by a value outside the listed outcomes, which then shows nothing.
    return std::nullopt;
}

Message copiedRetried(std::optional<WriteFailure> unsaved)
{
    // Told even when History kept the text, unlike a typed dictation: the user has to know that
    // there is something to paste.
    return {withUnsaved(copiedText(), unsaved), std::nullopt};
}

QString listeningAnnouncement()
{
    return QStringLiteral("Listening");
}

QString writingAnnouncement()
{
    return QStringLiteral("Writing it down");
}

QString announcement(InsertOutcome outcome)
{
    // Shorter than the notice for the same outcome: the paste key and the setting are left to the
    // notice's text.
    switch (outcome) {
    case InsertOutcome::typed:
        return QStringLiteral("Typed");
    case InsertOutcome::clipboardNoAccessibility:
        return QStringLiteral("Copied to clipboard.");
    case InsertOutcome::clipboardNoTextField:
        break;
    }
    // Shared with copiedRetried, so a change to that sentence also changes what is spoken here.
    return copiedText();
}

QString noSpeechModelText()
{
    return QStringLiteral("Wendlow’s speech model isn’t installed. Download it in Settings > Speech recognition.");
}

QString noWorkingMicrophoneText()
{
    return QStringLiteral("Wendlow can’t find a working microphone. Open the lid or plug in a mic, or "
                          "choose one in Settings > Microphone.");
}

QString soundServerDownText()
{
    return QStringLiteral("Wendlow can’t listen because the sound server isn’t answering. Try again in a moment; "
                          "if it keeps happening, log out and back in.");
}

QString keptWhileLockedText(bool inHistory)
{
    const QString text = QStringLiteral("Wendlow didn’t type your dictation because the screen was locked.");
    // The second piece begins with its own space, as the first ends at its full stop.
    return inHistory ? text + QStringLiteral(" It’s in History.") : text;
}

QString transcriptionFailedText()
{
    return QStringLiteral("Wendlow couldn’t turn that recording into text. Your audio is saved in History.");
}

QString transcriptionFailedUnsavedText()
{
    return QStringLiteral("Wendlow couldn’t turn that recording into text. Try dictating again.");
}

QString transcriptionFailedNotStoredText(WriteFailure failure)
{
    // The space after "quit." has to stay, because the advice is appended directly.
    return QStringLiteral("Wendlow couldn’t turn that recording into text or save it in History. Your audio "
                          "is kept until you quit. ")
           + writeFailureAdvice(failure);
}

QString transcriptionFailedTemporaryText()
{
    return QStringLiteral("Wendlow couldn’t turn that recording into text. Your audio is kept in History only "
                          "until you quit.");
}

namespace {

QString streamEndSentence(StreamEnd cause)
{
    // Only soundServerStopped is tested, so any other cause reads as a disconnected microphone. A
    // new StreamEnd value needs a branch of its own here.
    return cause == StreamEnd::soundServerStopped
               ? QStringLiteral("Wendlow stopped listening because the sound server stopped.")
               : QStringLiteral("Wendlow stopped listening because the microphone was disconnected.");
}

} // namespace

QString streamEndedText(StreamEnd cause)
{
    // The four streamEnded texts share the first sentence and differ in what became of the audio:
    // saved, kept until quitting, not stored with the reason, or lost.
    return streamEndSentence(cause) + QStringLiteral(" Your audio is saved in History.");
}

QString streamEndedTemporaryText(StreamEnd cause)
{
    return streamEndSentence(cause) + QStringLiteral(" Your audio is kept in History only until you quit.");
}

QString streamEndedNotStoredText(StreamEnd cause, WriteFailure failure)
{
    return streamEndSentence(cause) + QStringLiteral(" Wendlow couldn’t save it in History, so your audio is kept "
                                                     "only until you quit. ")
           + writeFailureAdvice(failure);
}

QString streamEndedUnsavedText(StreamEnd cause)
{
    return streamEndSentence(cause) + QStringLiteral(" Try dictating again.");
}

QString writeFailureAdvice(WriteFailure failure)
{
    // Returns a whole sentence without a space at either end. The notWritable case, and any value
    // not listed, leaves the switch for the general sentence below, so a caller's text is never
    // left without its ending.
    switch (failure) {
    case WriteFailure::diskFull:
        return QStringLiteral("If your disk is full, free up some space.");
    case WriteFailure::locked:
        return QStringLiteral("History couldn’t be written because another program is using its file.");
    case WriteFailure::notWritable:
        break;
    }
    return QStringLiteral("History couldn’t be written to the disk.");
}

QString cancelledNotKeptText(WriteFailure failure)
{
    return QStringLiteral("Wendlow couldn’t keep the recording of the cancelled dictation. ") + writeFailureAdvice(failure);
}

QString cancelledNotStoredText(WriteFailure failure)
{
    return QStringLiteral("Wendlow couldn’t save the recording of the cancelled dictation in History, so it’s "
                          "kept only until you quit. ")
           + writeFailureAdvice(failure);
}

QString historyNotSavedText(WriteFailure failure)
{
    // Stands alone after a typed dictation and follows another sentence in withUnsaved, so it has
    // to read well in both places.
    return QStringLiteral("Wendlow couldn’t save this dictation in History, so it’s kept only until you "
                          "quit. ")
           + writeFailureAdvice(failure);
}

QString quitLossText(WriteFailure failure)
{
    return QStringLiteral("Wendlow couldn’t keep the dictation that was in progress when it last quit. ")
           + writeFailureAdvice(failure);
}

namespace {

// "1.5 seconds", "12 seconds", "2 minutes 5 seconds".
QString lengthText(double seconds)
{
    // The singular is used for exactly 1, so a count of 0 gives "0 seconds".
    const auto unit = [](qint64 count, const char *one, const char *many) {
        return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
    };
    // A tenth is shown only below 10 seconds and only when it would not be zero. For 1.5 it
    // compares 15 with 20 and gives "1.5 seconds"; for 2.04 both sides are 20, and for 9.96 both
    // are 100, so these go on as "2 seconds" and "10 seconds" and not as "2.0" or "10.0".
    if (seconds < 10 && std::round(seconds * 10) != std::round(seconds) * 10)
        return QString::number(seconds, 'f', 1) + QStringLiteral(" seconds");
    // Rounded before it is split into minutes, so 59.6 becomes 60 and reads "1 minute", never "60
    // seconds".
    const qint64 whole = qint64(std::round(seconds));
    if (whole < 60)
        return unit(whole, "second", "seconds");
    const QString minutes = unit(whole / 60, "minute", "minutes");
    // A remainder of zero is left out: 120 gives "2 minutes", 125 gives "2 minutes 5 seconds".
    return whole % 60 == 0 ? minutes : minutes + QLatin1Char(' ') + unit(whole % 60, "second", "seconds");
}

} // namespace

QString quitCutText(double seconds, WriteFailure failure)
{
    // The length is filled in before the advice is joined on, so only this sentence is searched
    // for %1.
    return QStringLiteral("Wendlow kept only the first %1 of the dictation that was in progress when it last "
                          "quit, because the rest couldn’t be written. It’s in History. ")
               .arg(lengthText(seconds))
           + writeFailureAdvice(failure);
}

QString nothingHeardText()
{
    return QStringLiteral("Wendlow didn’t hear anything, so nothing was typed. If you spoke, check your "
                          "microphone in Settings > Microphone.");
}

QString cleanupFailedText()
{
    return QStringLiteral("AI cleanup didn’t finish this time, so Wendlow typed your exact words.");
}

QString cleanupRejectedSupportText()
{
    // DictationPolish passes this along as `support`, beside the message meant for the user, when
    // the guard rejected a reply.
    return QStringLiteral("AI cleanup was rejected by its safety check, so Wendlow typed the exact words.");
}

QString recordingGoneText()
{
    return QStringLiteral("That recording is no longer on this computer.");
}

QString retryFailedText()
{
    return QStringLiteral("Wendlow still couldn’t turn that recording into text. It’s kept in History.");
}

QString retryNothingHeardText()
{
    return QStringLiteral("Wendlow didn’t hear any words in that recording.");
}

QString copiedNoAccessibilityText()
{
    return QStringLiteral("Copied to clipboard. Press Ctrl+V to paste. Allow Accessibility to "
                          "insert text automatically.");
}

QString copiedNoTextFieldText()
{
    return QStringLiteral("Your text is on the clipboard. Click in a text box and press Ctrl+V to paste.");
}

QString recordingLimitText()
{
    return QStringLiteral("Wendlow stopped listening because the dictation reached its longest length. "
                          "What you said until then is typed.");
}

QString copiedText()
{
    return QStringLiteral("Copied to clipboard. Paste it where you want it.");
}

QString downloadFailedText(const DownloadProblem &problem)
{
    return QStringLiteral("The speech model didn’t finish downloading. ") + problem.message(QStringLiteral("Download"));
}

} // namespace DictationNotices
