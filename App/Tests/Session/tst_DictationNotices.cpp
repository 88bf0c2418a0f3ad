// What a dictation tells the user, as tables and without a window: the failure sentences by
// where the audio went and whether the stream ended by itself, and the whole notices (sentence,
// button) with the announcements.
#include "Session/DictationNotices.h"
#include "Session/HistoryRecords.h"
#include "TestEnvironment.h"

#include <QTest>

// Three table-driven checks of what a dictation says to the user: failure sentences, whole notices
// and spoken-style announcements. Qt Test runs a slot's "_data" partner first, then the slot once
// per row, so the two names must stay paired. Row values travel through QVariant, which is why the
// project's own types are declared as metatypes here. Failure sentences are written out in full,
// so a change of wording breaks them; most notice texts come from the same DictationNotices
// functions that build the notice, so that table mainly checks which sentences and button are put
// together.
Q_DECLARE_METATYPE(HistoryRecords::Kept)
Q_DECLARE_METATYPE(std::optional<StreamEnd>)
Q_DECLARE_METATYPE(DictationNotices::Message)
Q_DECLARE_METATYPE(std::optional<DictationNotices::Message>)

class TestDictationNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Crosses where the audio went with how the stream ended. The end decides the first sentence
    // and the kept value the rest: saved closes with "Your audio is saved in History." both with
    // no end and with a lost microphone.
    void failedText_data()
    {
        using Kept = HistoryRecords::Kept;
        QTest::addColumn<Kept>("kept");
        QTest::addColumn<std::optional<StreamEnd>>("end");
        QTest::addColumn<QString>("text");
        // Qt Test matches a streamed value to its column by exact type, so the ends are built as
        // std::optional<StreamEnd> up front; a bare std::nullopt or StreamEnd would not fit the
        // column.
        const std::optional<StreamEnd> none;
        const auto mic = std::optional(StreamEnd::microphoneGone);
        const auto server = std::optional(StreamEnd::soundServerStopped);
        QTest::newRow("not heard, saved")
            << Kept::saved << none
            << u"Wendlow couldn’t turn that recording into text. Your audio is saved in History."_qs;
        QTest::newRow("not heard, kept until the quit")
            << Kept::temporary << none
            << u"Wendlow couldn’t turn that recording into text. Your audio is kept in History only until you quit."_qs;
        // With no end, the failed recognition and the refused save share one sentence. When the
        // stream ended by itself, as in the microphone row below, the refusal gets a sentence of
        // its own.
        QTest::newRow("not heard, refused by the store")
            << Kept::notStored << none
            << u"Wendlow couldn’t turn that recording into text or save it in History. Your audio is kept until you "
               "quit. If your disk is full, free up some space."_qs;
        QTest::newRow("not heard, nothing kept")
            << Kept::none << none << u"Wendlow couldn’t turn that recording into text. Try dictating again."_qs;
        QTest::newRow("microphone gone, saved")
            << Kept::saved << mic
            << u"Wendlow stopped listening because the microphone was disconnected. Your audio is saved in History."_qs;
        QTest::newRow("sound server stopped, kept until the quit")
            << Kept::temporary << server
            << u"Wendlow stopped listening because the sound server stopped. Your audio is kept in History only until "
               "you quit."_qs;
        QTest::newRow("microphone gone, refused by a full disk")
            << Kept::notStored << mic
            << u"Wendlow stopped listening because the microphone was disconnected. Wendlow couldn’t save it in History, "
               "so your audio is kept only until you quit. If your disk is full, free up some space."_qs;
        QTest::newRow("sound server stopped, nothing kept")
            << Kept::none << server << u"Wendlow stopped listening because the sound server stopped. Try dictating again."_qs;
    }

    void failedText()
    {
        // The names and types given to QFETCH must equal those in addColumn, so a column is
        // renamed or retyped in both places.
        QFETCH(HistoryRecords::Kept, kept);
        QFETCH(std::optional<StreamEnd>, end);
        QFETCH(QString, text);
        // The write failure is diskFull for every row, including those where nothing was refused.
        // Only the notStored rows expect the advice about a full disk, so the other rows also
        // prove that the argument leaves their text alone.
        QCOMPARE(HistoryRecords::failedText(kept, end, WriteFailure::diskFull), text);
    }

    void notices_data()
    {
        using DictationNotices::Message;
        QTest::addColumn<std::optional<Message>>("notice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        // The leading space joins this sentence to the one before it. The "typed, not kept" row
        // has no sentence before it and so expects the history text without the space.
        const QString unsaved = u" "_qs + DictationNotices::historyNotSavedText(WriteFailure::locked);
        // Functions that return a plain Message are wrapped to fit the optional column;
        // afterTyping already returns an optional, because it can have nothing to say.
        QTest::newRow("sound server down") << std::optional(DictationNotices::soundServerDown())
                                           << DictationNotices::soundServerDownText() << QString();
        QTest::newRow("no speech model") << std::optional(DictationNotices::noSpeechModel())
                                         << DictationNotices::noSpeechModelText() << u"Show Speech Settings"_qs;
        QTest::newRow("no working microphone")
            << std::optional(DictationNotices::noWorkingMicrophone()) << DictationNotices::noWorkingMicrophoneText()
            << u"Show Microphone Settings"_qs;
        // The callback is what brings the button: with one the notice offers "Type It", and the
        // same text without one has no button.
        QTest::newRow("failed with a record") << std::optional(DictationNotices::failed(u"Lost."_qs, [] {}))
                                              << u"Lost."_qs << u"Type It"_qs;
        QTest::newRow("failed without one") << std::optional(DictationNotices::failed(u"Lost."_qs)) << u"Lost."_qs
                                            << QString();
        // An empty text in this table stands for no notice at all: text that was typed and kept
        // needs no message.
        QTest::newRow("typed and kept") << DictationNotices::afterTyping(InsertOutcome::typed, std::nullopt)
                                        << QString() << QString();
        QTest::newRow("typed, not kept")
            << DictationNotices::afterTyping(InsertOutcome::typed, WriteFailure::locked)
            << DictationNotices::historyNotSavedText(WriteFailure::locked) << QString();
        QTest::newRow("copied without accessibility")
            << DictationNotices::afterTyping(InsertOutcome::clipboardNoAccessibility, std::nullopt)
            << DictationNotices::copiedNoAccessibilityText() << u"Open Accessibility Settings"_qs;
        // A failed save adds its sentence but leaves the button as it was, so the user can still
        // get to the accessibility settings.
        QTest::newRow("copied without accessibility, not kept")
            << DictationNotices::afterTyping(InsertOutcome::clipboardNoAccessibility, WriteFailure::locked)
            << DictationNotices::copiedNoAccessibilityText() + unsaved << u"Open Accessibility Settings"_qs;
        QTest::newRow("copied without a text box, not kept")
            << DictationNotices::afterTyping(InsertOutcome::clipboardNoTextField, WriteFailure::locked)
            << DictationNotices::copiedNoTextFieldText() + unsaved << QString();
        // Unlike typing, a retry that was kept still gives a notice, since the user has to learn
        // that the text is on the clipboard.
        QTest::newRow("a retry copied") << std::optional(DictationNotices::copiedRetried(std::nullopt))
                                        << DictationNotices::copiedText() << QString();
        QTest::newRow("a retry copied, not kept")
            << std::optional(DictationNotices::copiedRetried(WriteFailure::locked))
            << DictationNotices::copiedText() + unsaved << QString();
    }

    void notices()
    {
        QFETCH(std::optional<DictationNotices::Message>, notice);
        QFETCH(QString, text);
        QFETCH(QString, button);
        // Checks both directions: a notice where the row's text is empty fails, and so does a
        // missing notice where text is expected.
        QCOMPARE(notice.has_value(), !text.isEmpty());
        // The lines below dereference the optional, so a row without a notice has to end here.
        if (!notice)
            return;
        QCOMPARE(notice->text, text);
        // A missing action is read as an empty label, which lets rows without a button share this
        // comparison.
        QCOMPARE(notice->action ? notice->action->label : QString(), button);
        // The callback is checked for being set but is not called, so no settings are opened by
        // the test.
        if (notice->action)
            QVERIFY(notice->action->run);
    }

    void announcements_data()
    {
        QTest::addColumn<QString>("announcement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("listening") << DictationNotices::listeningAnnouncement() << u"Listening"_qs;
        QTest::newRow("writing") << DictationNotices::writingAnnouncement() << u"Writing it down"_qs;
        QTest::newRow("typed") << DictationNotices::announcement(InsertOutcome::typed) << u"Typed"_qs;
        QTest::newRow("copied without accessibility")
            << DictationNotices::announcement(InsertOutcome::clipboardNoAccessibility) << u"Copied to clipboard."_qs;
        // This outcome is announced with the same text that a retry shows as its notice, so the
        // expectation is taken from copiedText.
        QTest::newRow("copied without a text box")
            << DictationNotices::announcement(InsertOutcome::clipboardNoTextField) << DictationNotices::copiedText();
    }

    void announcements()
    {
        QFETCH(QString, announcement);
        QFETCH(QString, expected);
        QCOMPARE(announcement, expected);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc code is included after it;
// without that include the meta-object would be undefined at link time.
WENDLOW_TEST_MAIN(TestDictationNotices)
#include "tst_DictationNotices.moc"
