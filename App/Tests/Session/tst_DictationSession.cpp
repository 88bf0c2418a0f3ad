/*
 * Takes a DictationSession through start, stop, cancel, retry, quit and model downloads, and
 * checks what is left behind: phase, stored records, audio files, clipboard, notices and
 * indicator. init resets the process-wide settings and builds a fixture and a session from it;
 * cleanup takes them down after the test. Whole dictations go through dictate, which chains
 * listen, record and stop and then waits for idle, while tests with another ending call those
 * steps themselves. Much of the work ends after the call that began it, so results are either
 * compared at once, to show that a change is immediate, or awaited with a timeout.
 */
#include "Session/DictationNotices.h"
#include "SessionFixture.h"

#include "CaptureKit/Microphones.h"
#include "InsertKit/Inserter.h"
#include "Services/ShowSettingsRequest.h"
#include "Session/DictationSession.h"
#include "Session/LastDictation.h"
#include "Session/StartTiming.h"
#include "SmallVolume.h"
#include "SpeechKit/FileTranscriptionQueue.h"
#include "StopFailingDevices.h"
#include "StoreWriteLock.h"
#include "Store/AudioFiles.h"
#include "Store/Defaults.h"
#include "Store/Dictation.h"
#include "Store/ExactFix.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Surfaces/Indicator.h"
#include "Surfaces/LastNotice.h"
#include "Surfaces/Notice.h"
#include "Surfaces/NoticeView.h"
#include "TestEnvironment.h"
#include "TextKit/CleanupGuard.h"
#include "TextKit/Fillers.h"

#include <QApplication>
#include <QClipboard>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>


using Phase = DictationSession::Phase;
using StartedBy = DictationSession::StartedBy;

namespace {

// In milliseconds, the upper limit of a wait. The waits poll and end as soon as their condition
// holds, so the full 20 seconds are spent only when a test is about to fail.
constexpr int longWait = 20000;

// Gives an empty string when no notice is up, so a comparison with an expected text fails with a
// readable message instead of dereferencing null.
QString noticeText()
{
    return Notice::current() ? Notice::current()->message() : QString();
}

// The lines the session logs while it lives.
class DictationLog
{
public:
    // Starts from an empty list, since the lines are static and would otherwise carry over from an
    // earlier test. One log may live at a time: lines and previous handler are shared.
    DictationLog()
    {
        QMutexLocker locker(&s_lock);
        s_lines.clear();
        s_previous = qInstallMessageHandler(collect);
    }
    // Runs on an early return through a failed check too, so later tests get their usual message
    // handler back.
    ~DictationLog() { qInstallMessageHandler(s_previous); }

    // Returns a snapshot: lines logged after the call are not in it, so a test asks again after
    // each step it wants to examine.
    QStringList lines() const
    {
        QMutexLocker locker(&s_lock);
        return s_lines;
    }

private:
    // Qt calls this on whichever thread logs, hence the lock. The lock covers only the append and
    // is released before the message is passed on, so the previous handler runs without it.
    // Messages of other categories are passed on as well, which keeps the test output complete.
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && qstrcmp(context.category, "com.pardu.wendlow.dictation") == 0) {
            QMutexLocker locker(&s_lock);
            s_lines.append(message);
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    // Static because a Qt message handler is a plain function pointer and gets no object to store
    // its lines in.
    static inline QMutex s_lock;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, and init and cleanup run around every row. The helpers stay outside the slots
// section so that they are not run as tests.
class TestDictationSession : public QObject
{
    Q_OBJECT

private:
    // Declared before the session so that the session, which the fixture makes, is destroyed
    // first. Code that resets both by hand keeps the same order.
    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<DictationSession> m_session;

    QStringList m_notices; // every notice of the test, by what it keeps as the last notice

    ModelContext &context() { return m_fixture->container().mainContext(); }

    QList<Dictation *> records(DictationStatus status) { return m_fixture->records(status); }

    // Starts a dictation and waits until the microphone runs.
    bool listen()
    {
        // start is in the listening phase by the time it returns if nothing stopped it, so any
        // other phase here means there is no recording to wait for.
        m_session->start(StartedBy::toggle);
        if (m_session->phase() != Phase::listening)
            return false;
        // The start tone and the listening indicator follow once the recorder started; the
        // recorder is idle again when its lastStart report is there.
        return QTest::qWaitFor([&] { return m_session->recorder().lastStart().has_value(); }, longWait);
    }

    // Lets the microphone record for a while: a recording needs half a second to be kept. Waits
    // on the audio the recorder holds, so a slow machine only makes it wait longer.
    bool record()
    {
        // 0.9 seconds leaves a margin over the half second that a recording needs to be kept. At
        // 16000 samples a second it is 14400 samples, which the audio checks further down count
        // on.
        return QTest::qWaitFor([&] { return m_session->recorder().recordedSeconds() >= 0.9; }, longWait);
    }

    static bool indicatorShown() { return Indicator::panel() && Indicator::panel()->isVisible(); }

    // A whole dictation from start to idle.
    void dictate()
    {
        // A failed check in here returns from dictate only. The calling test carries on, already
        // marked as failed, so the first failure in the output is the one to look at.
        QVERIFY(listen());
        QTRY_COMPARE(Indicator::model().state(), Indicator::State::listening);
        QVERIFY(indicatorShown());
        QVERIFY(record());
        m_session->stop();
        // stop changes phase and indicator before it returns, so both are compared without
        // waiting. The transcription itself ends later, and idle is the sign that it has.
        QCOMPARE(m_session->phase(), Phase::transcribing);
        QCOMPARE(Indicator::model().state(), Indicator::State::typing);
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);
        QVERIFY(!indicatorShown());
    }

private Q_SLOTS:
    // Puts back what earlier tests may have changed and what outlives a session: the history and
    // filler settings, the chosen microphone and model, the accessibility check and the clipboard.
    // A test that needs another microphone or model chooses it afterwards, before it starts to
    // dictate.
    void init()
    {
        Defaults::shared().remove(KeepHistory::defaultsKey);
        Defaults::shared().remove(QString::fromLatin1(Fillers::enabledKey));
        // With parakeetV3 this microphone is heard as "hello", the word that the exact fixes and
        // the text comparisons below rely on.
        Microphones::setChosen(QStringLiteral("wendlow_sine"));
        SpeechModel::setChosen(SpeechModel::parakeetV3);
        // No accessibility here: the text stays on the clipboard, where the test reads it.
        Inserter::shared().setAccessibilityCheck([] { return false; });
        QGuiApplication::clipboard()->clear();
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        // Cleared last, so that notices recorded while the fixture and session were being built do
        // not count for the test.
        m_notices.clear();
    }

    // Runs once, before the first init, so there is a single connection for the whole run and a
    // notice is not appended twice.
    void initTestCase()
    {
        // noticeText sees only the notice that is up now. This list also keeps one that a later
        // notice replaced, such as the recording limit notice. The check on current covers a
        // change that leaves no last notice.
        connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
            if (key == QString::fromLatin1(LastNotice::textKey) && LastNotice::current())
                m_notices.append(LastNotice::current()->text);
        });
    }

    void cleanup()
    {
        // Let the recorder finish whatever a test left queued before the next session starts.
        m_session->recorder().discard().waitForFinished();
        // The session goes before the fixture it was made from, and only after the wait above has
        // let the recorder finish.
        m_session.reset();
        m_fixture.reset();
        AudioDevices::setForTesting(nullptr);
    }

    void startChecks_data()
    {
        // missing picks what the test takes away, notice is the text to expect, and action is the
        // label of the notice's button, empty where there must be no button.
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("action");
        // Here the microphone is allowed whenever the sound server answers: no settings to open.
        QTest::newRow("sound server does not answer")
            << "access" << DictationNotices::soundServerDownText() << QString();
        QTest::newRow("the permission reading says it does not answer")
            << "reading" << DictationNotices::soundServerDownText() << QString();
        QTest::newRow("no speech model") << "model" << DictationNotices::noSpeechModelText()
                                         << u"Show Speech Settings"_qs;
        QTest::newRow("no microphone") << "microphone" << DictationNotices::noWorkingMicrophoneText()
                                       << u"Show Microphone Settings"_qs;
    }

    void startChecks()
    {
        QFETCH(QString, missing);
        QFETCH(QString, notice);
        QFETCH(QString, action);
        // Declared outside the branches so that it is still alive while the start runs. It serves
        // two rows: with answering false the sound server does not respond, and left as it is the
        // server responds but has no microphone.
        NoMicrophoneDevices devices;
        if (missing == u"reading") {
            // The sound server itself answers: the kept reading is what the start goes by.
            m_session->setMicrophoneCheck([] { return std::optional<bool>(false); });
        } else if (missing == u"access") {
            devices.answering = false;
            AudioDevices::setForTesting(&devices);
        } else if (missing == u"microphone") {
            AudioDevices::setForTesting(&devices);
        } else {
            m_fixture->uninstall(SpeechModel::parakeetV3);
        }
        // A spy counts only what is emitted after it was made, so it has to exist before the
        // button is clicked.
        QSignalSpy settings(&ShowSettingsRequest::shared(), &ShowSettingsRequest::requested);

        m_session->start(StartedBy::toggle);
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(), notice, longWait);
        QCOMPARE(m_session->phase(), Phase::idle);
        QVERIFY(!indicatorShown());
        QPushButton *button = Notice::current()->actionButton();
        // A notice without a button is compared as an empty string, which lets one line cover both
        // kinds of row.
        QCOMPARE(button ? button->text() : QString(), action);
        if (action.startsWith(u"Show"))
            Notice::current()->actionButton()->click();
        // "Show Speech Settings" begins with "Show", so it is clicked and exactly one request is
        // expected. An empty action clicks nothing and expects none.
        QCOMPARE(settings.size(), action.startsWith(u"Show") ? 1 : 0);
        QVERIFY(records(DictationStatus::cancelled).isEmpty());
    }

    void stopTypesTheHeardWord()
    {
        // The microphone is heard as "hello", so finding "Hallo Welt" in the record and on the
        // clipboard shows that the fix was applied before the text went to either.
        context().insert(new ExactFix(u"hello"_qs, u"Hallo Welt"_qs));
        context().save();
        dictate();
        const auto typed = records(DictationStatus::typed);
        QCOMPARE(typed.size(), 1);
        QCOMPARE(typed.first()->text(), u"Hallo Welt"_qs);
        // Once the text is typed the record no longer refers to its audio. originalText stays
        // empty too, since an exact fix is not a cleanup: only a cleanup that changed the text
        // leaves an original beside it.
        QCOMPARE(typed.first()->audioFileName(), std::nullopt);
        QCOMPARE(typed.first()->originalText(), std::nullopt);
        QVERIFY(typed.first()->duration() >= 0.5);
        QCOMPARE(QGuiApplication::clipboard()->text(), typed.first()->text());
        QCOMPARE(LastDictation::shared().original(), typed.first()->text());
        QCOMPARE(LastDictation::shared().cleaned(), std::nullopt);
    }

    // At the recording limit capture stops by itself: the dictation ends as a stop does, its
    // text is typed and saved, and the user is told why listening ended.
    void theRecordingLimitEndsTheDictation()
    {
        // The test makes no stop call, so reaching idle below can only come from the limit. The
        // duration is compared with exactly 1.0, because capture ends at the limit and not
        // somewhat after it.
        m_session->recorder().setMaxDuration(1.0);
        QVERIFY(listen());
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);
        // Looked up in the collected notices, since the typed text may bring a notice of its own
        // that takes this one's place.
        QVERIFY(m_notices.contains(DictationNotices::recordingLimitText()));
        const auto typed = records(DictationStatus::typed);
        QCOMPARE(typed.size(), 1);
        QCOMPARE(typed.first()->text(), u"hello"_qs);
        QCOMPARE(typed.first()->duration(), 1.0);
        QVERIFY(!indicatorShown());
    }

    void silenceTypesNothing()
    {
        Microphones::setChosen(QStringLiteral("wendlow_silent"));
        dictate();
        QCOMPARE(noticeText(), DictationNotices::nothingHeardText());
        // No record of any status: a recording in which nothing was heard is neither typed nor
        // failed.
        QVERIFY(context().fetch<Dictation>()->isEmpty());
    }

    void cancelKeepsTheAudio()
    {
        QVERIFY(listen());
        QVERIFY(record());
        // cancel is idle at once, while the recording is stored afterwards. That is why the phase
        // is compared directly and the record is awaited.
        m_session->cancel();
        QCOMPARE(m_session->phase(), Phase::idle);
        QTRY_COMPARE_WITH_TIMEOUT(records(DictationStatus::cancelled).size(), 1, longWait);
        const Dictation *record = records(DictationStatus::cancelled).first();
        QVERIFY(AudioFiles::exists(record->audioFileName()));
        // 8000 samples are half a second at 16000 a second, the least that is kept. record waited
        // for 0.9 seconds, so about 14400 are expected.
        QVERIFY(AudioFiles::load(*record->audioFileName())->size() >= 8000);
        QVERIFY(records(DictationStatus::typed).isEmpty());
    }

    void failedTranscriptionIsKeptAndRetried()
    {
        SpeechModel::setChosen(SpeechModel::parakeetV2); // recognition fails on this model
        // Made before the dictation so that it catches the first failure. It lives until the test
        // returns and collects the failed retry as well.
        DictationLog log;
        dictate();
        QCOMPARE(noticeText(), DictationNotices::transcriptionFailedText());
        // The log says why, in the speech engine's own words.
        const QStringList failures = log.lines().filter(u"Transcription failed"_qs);
        QCOMPARE(failures.size(), 1);
        // Only the beginning is compared, because the engine's message goes on after these words.
        QVERIFY2(failures.first().startsWith(u"Transcription failed: transcriptionFailed (Got invalid dimensions"_qs),
                 qPrintable(failures.first()));
        QCOMPARE(records(DictationStatus::failed).size(), 1);
        Dictation *failed = records(DictationStatus::failed).first();
        const QString audio = failed->audioFileName().value();
        QVERIFY(AudioFiles::exists(audio));

        // A retry that fails again leaves the record and its audio.
        m_session->retries().retry(failed, false);
        // The second argument chooses between typing the text, true, and only copying it, false. A
        // retry is entered in retrying before the call returns, which is how the second call can
        // be refused.
        m_session->retries().retry(failed, false); // refused while the first runs
        QCOMPARE(m_session->retries().retrying(), QSet<QUuid>{failed->id()});
        QTRY_VERIFY_WITH_TIMEOUT(m_session->retries().retrying().isEmpty(), longWait);
        QCOMPARE(noticeText(), DictationNotices::retryFailedText());
        // One line from the dictation and one from the retry make 2. Had the second retry call
        // also run, there would be 3.
        QCOMPARE(log.lines().filter(u"Transcription failed"_qs).size(), 2);
        QCOMPARE(failed->status(), DictationStatus::failed);
        QVERIFY(AudioFiles::exists(audio));

        // "Type It" with a model that hears.
        SpeechModel::setChosen(SpeechModel::parakeetV3);
        // The retry goes by the model chosen at this moment, not by the one that failed on the
        // recording, so changing the choice is enough to make it succeed.
        m_session->retries().retry(failed, true);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->retries().retrying().isEmpty(), longWait);
        QCOMPARE(failed->status(), DictationStatus::typed);
        QVERIFY(!failed->text().isEmpty());
        QCOMPARE(failed->audioFileName(), std::nullopt);
        QVERIFY(!AudioFiles::exists(audio));
        // Compared without the last character: for "hello" the clipboard has to begin with "hell",
        // so the two may differ in how they end.
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(failed->text().chopped(1)));
        QCOMPARE(LastDictation::shared().original(), failed->text());

        // Stored as typed in the file, not only in the context.
        auto again = m_fixture->container().makeContext();
        // A separate context reads what the store holds. A single record shows that the retry
        // changed the failed one and did not add another beside it.
        const auto stored = again->fetch<Dictation>().value();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()->status(), DictationStatus::typed);
    }

    void noRetryOnceQuitting_data()
    {
        QTest::addColumn<bool>("underWay"); // the retry began before the quit, else after it
        QTest::addColumn<bool>("typeIt");
        QTest::newRow("Try Again after the quit began") << false << true;
        QTest::newRow("Copy after the quit began") << false << false;
        QTest::newRow("a retry under way when the quit begins") << true << true;
    }

    void noRetryOnceQuitting()
    {
        QFETCH(bool, underWay);
        QFETCH(bool, typeIt);
        SpeechModel::setChosen(SpeechModel::parakeetV2); // recognition fails on this model
        dictate();
        QCOMPARE(records(DictationStatus::failed).size(), 1);
        Dictation *failed = records(DictationStatus::failed).first();
        const QString audio = failed->audioFileName().value();
        SpeechModel::setChosen(SpeechModel::parakeetV3); // a retry would hear it now
        // Emptied so that the check at the end means something: any text found there later must
        // have come from the retry.
        QGuiApplication::clipboard()->clear();
        if (underWay) {
            m_session->retries().retry(failed, typeIt);
            QCOMPARE(m_session->retries().retrying(), QSet<QUuid>{failed->id()});
        }
        // From here on a retry must change nothing. One that was already under way may run to its
        // end, but its result is dropped, even though the chosen model would hear the recording
        // now.
        QVERIFY(m_session->keepForQuit(longWait));
        if (!underWay) {
            m_session->retries().retry(failed, typeIt);
            // Checked without waiting: after the quit began, the retry is turned away inside the
            // call and does not enter the set.
            QVERIFY(m_session->retries().retrying().isEmpty());
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_session->retries().retrying().isEmpty(), longWait);
        // The record stays as it was before the retry, failed and with its audio, so the recording
        // is not lost by quitting.
        QCOMPARE(failed->status(), DictationStatus::failed);
        QCOMPARE(failed->audioFileName(), std::optional<QString>(audio));
        QVERIFY(AudioFiles::exists(audio));
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        QVERIFY(records(DictationStatus::typed).isEmpty());
    }

    void typeItActionRetries()
    {
        SpeechModel::setChosen(SpeechModel::parakeetV2);
        dictate();
        QVERIFY(Notice::current() && Notice::current()->actionButton());
        QCOMPARE(Notice::current()->actionButton()->text(), u"Type It"_qs);
        SpeechModel::setChosen(SpeechModel::parakeetV3);
        // The button starts the same kind of retry that other tests start through retries. The
        // record moves from failed to typed, so once one typed record is there, no failed one may
        // be left.
        Notice::current()->actionButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(records(DictationStatus::typed).size(), 1, longWait);
        QVERIFY(records(DictationStatus::failed).isEmpty());
    }

    void retryOfAMissingRecording()
    {
        // A failed record with a well-formed file name for which no file was written. The retry
        // notices this before it starts, so the notice is up and retrying is empty as soon as the
        // call returns.
        auto *record = new Dictation({.status = DictationStatus::failed,
                                      .audioFileName = u"00000000-0000-0000-0000-000000000000.wav"_qs,
                                      .duration = 2});
        context().insert(record);
        m_session->retries().retry(record, true);
        QCOMPARE(noticeText(), DictationNotices::recordingGoneText());
        QVERIFY(m_session->retries().retrying().isEmpty());
    }

    void historyOff()
    {
        // Turning history off affects what is stored, not what is delivered: the text still
        // reaches the clipboard, but no record remains.
        KeepHistory::setCurrent(KeepHistory::off);
        dictate();
        QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());
        QVERIFY(context().fetch<Dictation>()->isEmpty());

        // Failed recordings are still kept, and a successful retry deletes the record.
        SpeechModel::setChosen(SpeechModel::parakeetV2);
        dictate();
        QCOMPARE(records(DictationStatus::failed).size(), 1);
        Dictation *failed = records(DictationStatus::failed).first();
        const QString audio = failed->audioFileName().value();
        SpeechModel::setChosen(SpeechModel::parakeetV3);
        m_session->retries().retry(failed, false);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->retries().retrying().isEmpty(), longWait);
        QVERIFY(context().fetch<Dictation>()->isEmpty());
        QVERIFY(!AudioFiles::exists(audio));
        QCOMPARE(noticeText(), DictationNotices::copiedText());
    }

    // A failed transcription while another program holds the store: the notice says why History
    // could not keep it, and so does the log.
    void aFailedDictationWhileTheStoreIsLockedSaysWhy()
    {
        // Shortens the wait for the lock, so that the save gives up soon instead of holding up the
        // test.
        m_fixture->container().mainContext().setLockWait(50);
        SpeechModel::setChosen(SpeechModel::parakeetV2);
        // Held until the test returns, so it covers the whole dictation, including the attempt to
        // save the failed record.
        const StoreWriteLock lock(m_fixture->container().storePath());
        QVERIFY(lock.isHeld());
        const DictationLog log;
        dictate();
        QCOMPARE(noticeText(), DictationNotices::transcriptionFailedNotStoredText(WriteFailure::locked));
        const QStringList logged = log.lines();
        QVERIFY2(logged.contains(u"History could not keep the recording (another program holds the History file): it "
                                 u"waits for the next save"_qs),
                 qPrintable(logged.join(u'\n')));
        // The record is still listed although the store could not take it: it waits in the context
        // for the next save.
        QCOMPARE(records(DictationStatus::failed).size(), 1);
    }

    // On a full disk the store refuses the record: the text still goes out, the notice and the
    // Home card say that History could not keep it, and the record waits in memory until a
    // later save succeeds, which writes it.
    void aSaveTheStoreRefusesSaysSo()
    {
        // 4194304 bytes, enough to create the store and small enough to fill quickly. Where such a
        // volume can't be mounted the test is skipped, not failed.
        SmallVolume volume(4 * 1024 * 1024);
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // Runs on every way out, a failed check included. It is declared after volume and
        // therefore runs before it is destroyed, so the store is closed before its volume goes
        // away. It also leaves a working session behind, because cleanup uses m_session without
        // checking it.
        const auto restore = qScopeGuard([&] {
            m_session.reset();
            m_fixture.reset();
            qputenv("XDG_DATA_HOME", dataHome);
            m_fixture = std::make_unique<SessionFixture>();
            m_session = m_fixture->makeSession();
        });
        // Session and fixture are taken down before the variable changes and built again after it,
        // so that the new store is created on the small volume.
        m_session.reset();
        m_fixture.reset();
        qputenv("XDG_DATA_HOME", QFile::encodeName(volume.path()));
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        // Recordings still find room elsewhere, as they may beside a full store.
        QTemporaryDir elsewhere;
        // The link has to be made before the volume is filled. Afterwards there might be no room
        // for it.
        QVERIFY(QFile::link(elsewhere.path(), AudioFiles::folder()));
        QVERIFY(volume.fill());

        dictate();
        QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());
        // The notice has two parts joined by a space: what happened to the text, then why History
        // lacks it. The end is checked here and the beginning in the next check.
        QVERIFY2(noticeText().endsWith(QLatin1Char(' ') + DictationNotices::historyNotSavedText(WriteFailure::diskFull)), qPrintable(noticeText()));
        QVERIFY(noticeText().startsWith(u"Copied to clipboard. Press Ctrl+V to paste."_qs));
        QVERIFY(LastDictation::shared().unsaved());
        QCOMPARE(records(DictationStatus::typed).size(), 1); // kept in memory for the session
        // A new context counts what is in the store, so 0 here together with 1 in the line before
        // shows a record that exists in memory only.
        QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), 0);

        // A failed transcription keeps its audio and says that History could not keep it.
        SpeechModel::setChosen(SpeechModel::parakeetV2);
        dictate();
        QCOMPARE(noticeText(), DictationNotices::transcriptionFailedNotStoredText(WriteFailure::diskFull));
        QVERIFY(Notice::current()->actionButton());
        QCOMPARE(records(DictationStatus::failed).size(), 1);
        Dictation *failed = records(DictationStatus::failed).first();
        const QString audio = failed->audioFileName().value();
        QVERIFY(AudioFiles::exists(audio));
        QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), 0);

        // Its retry gives the text and says the same; the audio stays until the store has the text.
        SpeechModel::setChosen(SpeechModel::parakeetV3);
        m_session->retries().retry(failed, false);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->retries().retrying().isEmpty(), longWait);
        QCOMPARE(noticeText(), DictationNotices::copiedText() + QLatin1Char(' ') + DictationNotices::historyNotSavedText(WriteFailure::diskFull));
        QCOMPARE(failed->status(), DictationStatus::typed);
        // Normally a successful retry removes the audio. Here the text is not stored yet, so the
        // file is still the only lasting copy of what was said.
        QVERIFY(AudioFiles::exists(audio));

        // With room again the next dictation's save writes all three.
        volume.release();
        dictate();
        QVERIFY(!LastDictation::shared().unsaved());
        QVERIFY(!noticeText().contains(DictationNotices::historyNotSavedText(WriteFailure::diskFull)));
        // The first dictation, the retried one and the one just made: 1 + 1 + 1 = 3.
        QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), 3);
    }

    void cleanupStep_data()
    {
        // answer doubles as an instruction to the fake: "reject" and "fail" make it throw, an
        // empty string returns the text as it came, and anything else is returned as the cleaned
        // text.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("changed");
        QTest::newRow("rewritten") << "Hello there." << QString() << true;
        QTest::newRow("unchanged") << "" << QString() << false;
        QTest::newRow("refused by the guard") << "reject" << DictationNotices::cleanupRejectedSupportText() << false;
        QTest::newRow("failed") << "fail" << DictationNotices::cleanupFailedText() << false;
    }

    void cleanupStep()
    {
        QFETCH(QString, answer);
        QFETCH(QString, notice);
        QFETCH(bool, changed);
        // Shared between the session and the test, so the test can read the calls and terms it
        // recorded after the dictation.
        auto fake = std::make_shared<FakeCleanup>();
        fake->answer = [answer](const QString &text) -> QString {
            if (answer == u"reject")
                throw CleanupGuard::Rejection::changedTooMuch();
            if (answer == u"fail")
                throw std::runtime_error("no answer");
            return answer.isEmpty() ? text : answer;
        };
        m_session = m_fixture->makeSession(fake);
        context().insert(new NameTerm(u"Wendlow"_qs));
        context().save();
        dictate();
        QCOMPARE(fake->calls, 1);
        QCOMPARE(fake->lastTerms, QStringList{u"Wendlow"_qs});
        const auto typed = records(DictationStatus::typed);
        QCOMPARE(typed.size(), 1);
        // Only a cleanup that changed the text stores the original beside it. When it is refused,
        // fails or changes nothing, the text is typed as it was heard and there is no original to
        // keep.
        if (changed) {
            QCOMPARE(typed.first()->text(), answer);
            QVERIFY(typed.first()->originalText().has_value());
            QCOMPARE(LastDictation::shared().cleaned(), answer);
        } else {
            QCOMPARE(typed.first()->originalText(), std::nullopt);
            QCOMPARE(LastDictation::shared().cleaned(), std::nullopt);
            QVERIFY(!typed.first()->text().isEmpty());
        }
        // An empty notice stands for neither of the two cleanup notices. Both cases look at the
        // collected list, because the typed text can bring a later notice.
        if (notice.isEmpty())
            QVERIFY(!m_notices.contains(DictationNotices::cleanupFailedText())
                    && !m_notices.contains(DictationNotices::cleanupRejectedSupportText()));
        else
            QVERIFY2(m_notices.contains(notice), qPrintable(m_notices.join(u" | "_qs)));
    }

    void cancelWhileCleaningStoresCancelledAndTellsNothing()
    {
        auto fake = std::make_shared<FakeCleanup>();
        // Holds back the answer until release, which keeps the session in the cleaning phase long
        // enough to cancel there. The answer is a rejection, so that a late one would have
        // something to tell.
        fake->held = true;
        fake->answer = [](const QString &) -> QString { throw CleanupGuard::Rejection::changedTooMuch(); };
        m_session = m_fixture->makeSession(fake);
        QVERIFY(listen());
        QVERIFY(record());
        m_session->stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::cleaning, longWait);
        QCOMPARE(Indicator::model().state(), Indicator::State::cleanup);
        m_session->cancel();
        QCOMPARE(m_session->phase(), Phase::idle);
        QVERIFY(!indicatorShown());
        // Serves as a marker: if the answer released below still brought up a notice, it would
        // replace this text and the later comparison would fail.
        Notice::show(u"after the cancel"_qs);
        fake->release();
        QTRY_COMPARE_WITH_TIMEOUT(records(DictationStatus::cancelled).size(), 1, longWait);
        QCOMPARE(noticeText(), u"after the cancel"_qs);
        QVERIFY(!m_notices.contains(DictationNotices::cleanupRejectedSupportText()));
        QVERIFY(records(DictationStatus::typed).isEmpty());
    }

    void cancelWhileTranscribing()
    {
        QVERIFY(listen());
        QVERIFY(record());
        // stop and cancel follow each other without a wait, so the cancel meets the session while
        // it is transcribing.
        m_session->stop();
        m_session->cancel();
        QCOMPARE(m_session->phase(), Phase::idle);
        QTRY_COMPARE_WITH_TIMEOUT(records(DictationStatus::cancelled).size(), 1, longWait);
        QVERIFY(records(DictationStatus::typed).isEmpty());
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    }

    // Quick sequences: a cancel before the microphone ran stops that recording only, and the
    // next dictation records and types on its own.
    void generationRule_data()
    {
        QTest::addColumn<int>("quickRounds");
        QTest::newRow("start, cancel, start") << 1;
        QTest::newRow("three quick rounds, then a dictation") << 3;
    }

    void generationRule()
    {
        QFETCH(int, quickRounds);
        // Nothing in the loop waits for the microphone, so the cancels come while the starts are
        // still being worked on.
        for (int i = 0; i < quickRounds; ++i) {
            m_session->start(StartedBy::toggle);
            QCOMPARE(m_session->phase(), Phase::listening);
            m_session->cancel();
            QCOMPARE(m_session->phase(), Phase::idle);
        }
        // The stale starts play no tone and show no listening indicator.
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().lastStart().has_value(), longWait);
        // The next two checks are about things that must not happen, so a late tone or indicator
        // gets a little time to show itself first.
        QTest::qWait(100);
        QCOMPARE(StartTiming::toneDelay(), std::nullopt);
        QVERIFY(!indicatorShown());
        m_session->start(StartedBy::holdToTalk);
        QCOMPARE(m_session->startedBy(), StartedBy::holdToTalk);
        // Ending hold-to-talk does not end the dictation: it goes on as one started by toggle, and
        // needs an explicit stop.
        m_session->holdToTalkEnded();
        QCOMPARE(m_session->startedBy(), StartedBy::toggle);
        m_session->start(StartedBy::toggle); // ignored while listening
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().lastStart().has_value(), longWait);
        QVERIFY(record());
        m_session->stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);
        const auto typed = records(DictationStatus::typed);
        QCOMPARE(typed.size(), 1);
        QVERIFY(typed.first()->duration() >= 0.5);
        // What the quick rounds recorded is kept as cancelled when it lasted long enough.
        QVERIFY(records(DictationStatus::cancelled).size() <= quickRounds);
        for (const Dictation *cancelled : records(DictationStatus::cancelled))
            QVERIFY(cancelled->duration() >= 0.5 && AudioFiles::exists(cancelled->audioFileName()));
    }

    void stopBeforeTheMicrophoneFails()
    {
        NoMicrophoneDevices devices;
        AudioDevices::setForTesting(&devices);
        m_session->start(StartedBy::toggle);
        // Called right after start, before the missing microphone is reported. The failure then
        // arrives while the session is transcribing and must still end in idle with the microphone
        // notice.
        m_session->stop();
        QCOMPARE(m_session->phase(), Phase::transcribing);
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);
        QCOMPARE(noticeText(), DictationNotices::noWorkingMicrophoneText());
        // Gives a record that is stored late the time to appear before the test states that there
        // is none.
        QTest::qWait(200);
        QVERIFY(context().fetch<Dictation>()->isEmpty());
    }

    // A recorder that fails to stop ends the dictation as failed and logs why: what it recorded
    // until then is kept in History as a failed record (as a cancelled one after a cancel), never
    // transcribed as an empty recording, and the next dictation records as usual.
    void aRecorderThatFailsToStop_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("notice");
        QTest::newRow("stopped after a second of speech") << true << false << DictationNotices::transcriptionFailedText();
        QTest::newRow("stopped with nothing recorded") << false << false
                                                        << DictationNotices::transcriptionFailedUnsavedText();
        QTest::newRow("cancelled after a second of speech") << true << true << QString();
    }

    void aRecorderThatFailsToStop()
    {
        QFETCH(bool, sound);
        QFETCH(bool, cancelled);
        QFETCH(QString, notice);
        StopFailingDevices devices;
        devices.setSilent(!sound);
        // Without sound the start gives up waiting for it soon.
        m_session->recorder().setFirstWait(0.05);
        m_session->recorder().setRetryWait(0.05);
        DictationLog log;
        QVERIFY(listen());
        // The start has ended (a silent one restarts its stream once): the next stop is the user's.
        QTRY_COMPARE_WITH_TIMEOUT(Indicator::model().state(), Indicator::State::listening, longWait);
        if (sound)
            QVERIFY(record());
        // Armed only now, after the start has settled, so that a stop made during the start does
        // not use up the failure.
        devices.failNextStop();
        const DictationStatus status = cancelled ? DictationStatus::cancelled : DictationStatus::failed;
        // After a cancel the phase is idle at once and says nothing about the recording, so the
        // record is awaited. After a stop, idle comes when the failure has been dealt with, and
        // the notice can be compared then.
        if (cancelled) {
            m_session->cancel();
            QTRY_COMPARE_WITH_TIMEOUT(records(status).size(), 1, longWait);
        } else {
            m_session->stop();
            QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);
            QCOMPARE(noticeText(), notice);
            QCOMPARE(records(status).size(), sound ? 1 : 0);
        }
        QVERIFY(!indicatorShown());
        const QStringList lines = log.lines();
        QVERIFY2(lines.contains(u"The recorder did not stop: "_qs + QLatin1String(StopFailingDevices::cause)),
                 qPrintable(lines.join(u" | "_qs)));
        for (const QString &line : lines)
            QVERIFY2(!line.startsWith(u"Transcribing"), qPrintable(line));
        QVERIFY(records(DictationStatus::typed).isEmpty());
        if (sound) {
            const Dictation *record = records(status).first();
            QVERIFY(AudioFiles::exists(record->audioFileName()));
            // 0.9 × 16000 = 14400 samples, the amount record waited for: what was captured before
            // the failed stop is kept in full.
            QVERIFY(AudioFiles::load(*record->audioFileName())->size() >= std::size_t(0.9 * 16000));
        }

        // The stream that failed is not used again: the next dictation records and types.
        devices.setSilent(false);
        dictate();
        QCOMPARE(records(DictationStatus::typed).size(), 1);
        QCOMPARE(records(DictationStatus::typed).first()->text(), u"hello"_qs);
    }

    // Thousands of exact fixes take a while: the polish of a dictation and of a file never runs
    // on the main thread, which also carries the hotkey.
    void polishRunsOffTheMainThread_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addRow("a dictation") << false;
        QTest::addRow("a dropped file") << true;
    }

    void polishRunsOffTheMainThread()
    {
        QFETCH(bool, file);
        context().insert(new ExactFix(u"hello"_qs, u"Howdy"_qs));
        context().save();
        // Held by shared pointers and captured by value, because the watch stays in the fixture
        // after this function has returned and its local variables are gone.
        auto threads = std::make_shared<QList<QThread *>>();
        auto lock = std::make_shared<QMutex>();
        // Set before the session is made again, so that the new session works with it. The lock is
        // needed because the watch runs on the polishing thread.
        m_fixture->polishWatch = [threads, lock] {
            QMutexLocker locker(lock.get());
            threads->append(QThread::currentThread());
        };
        m_session = m_fixture->makeSession();
        QTemporaryDir folder;
        if (file) {
            const QString path = folder.filePath(u"noise.wav"_qs);
            const auto name = AudioFiles::save(TinyModels::noise(1.5), 16000);
            QVERIFY(name);
            // Copied out of the folder where the recordings are kept, so the queue gets an
            // ordinary file from elsewhere, as with a dropped one.
            QVERIFY(QFile::copy(AudioFiles::url(*name), path));
            m_session->fileQueue()->add({QUrl::fromLocalFile(path)});
            QTRY_VERIFY_WITH_TIMEOUT(!m_session->fileQueue()->isWorking(), longWait);
            QCOMPARE(m_session->fileQueue()->items().first().state.text, u"Howdy"_qs);
        } else {
            dictate();
            QCOMPARE(QGuiApplication::clipboard()->text(), u"Howdy"_qs);
        }
        QMutexLocker locker(lock.get());
        // Without this check the loop below would pass on an empty list, that is, if the polish
        // had not run at all.
        QVERIFY(!threads->isEmpty());
        for (QThread *thread : *threads)
            QVERIFY(thread != QCoreApplication::instance()->thread());
    }

    void fileQueueUsesTheSessionsSteps()
    {
        context().insert(new ExactFix(u"hello"_qs, u"Howdy"_qs));
        context().save();
        QTemporaryDir folder;
        const QString path = folder.filePath(u"noise.wav"_qs);
        // A recording file of noise, written through the store's own WAV writer.
        const auto name = AudioFiles::save(TinyModels::noise(1.5), 16000);
        QVERIFY(name);
        QVERIFY(QFile::copy(AudioFiles::url(*name), path));
        m_session->fileQueue()->add({QUrl::fromLocalFile(path)});
        QTRY_VERIFY_WITH_TIMEOUT(!m_session->fileQueue()->isWorking(), longWait);
        const auto item = m_session->fileQueue()->items().first();
        QCOMPARE(item.state.value, FileTranscriptionQueue::State::done);
        // The noise is heard as "hello" as well, so "Howdy" shows that files go through the same
        // exact fixes as dictations.
        QCOMPARE(item.state.text, u"Howdy"_qs);
    }

    void downloadNeedsSpace_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("refused");
        // The limit is 1000000000 bytes: one byte less is refused and exactly that amount is
        // enough. When the free space can't be measured, the download goes ahead.
        QTest::newRow("999999999 bytes") << qint64(999999999) << true;
        QTest::newRow("1000000000 bytes") << qint64(1000000000) << false;
        QTest::newRow("not measurable") << qint64(-1) << false;
    }

    void downloadNeedsSpace()
    {
        QFETCH(qint64, free);
        QFETCH(bool, refused);
        // A negative number in the table stands for a reading that gave no value, and becomes an
        // empty optional here.
        m_fixture->freeSpace = free < 0 ? std::nullopt : std::optional<qint64>(free);
        m_session = m_fixture->makeSession();
        m_session->downloads().startDownload(SpeechModel::parakeetV3);
        if (refused) {
            // The refusal is complete when startDownload returns, so nothing is awaited: the
            // problem carries the bytes needed, then the bytes free, and no download is under way.
            QCOMPARE(m_session->downloads().failedDownload(), std::optional<SpeechModel>(SpeechModel::parakeetV3));
            QCOMPARE(m_session->downloads().failedDownloadProblem(),
                     std::optional(DownloadProblem::makeNotEnoughSpace(1000000000, 999999999)));
            QCOMPARE(m_session->downloads().downloadingModel(), std::nullopt);
        } else {
            QCOMPARE(m_session->downloads().downloadingModel(), std::optional<SpeechModel>(SpeechModel::parakeetV3));
            // The files are there, so preparing only loads them.
            QTRY_COMPARE_WITH_TIMEOUT(m_session->downloads().downloadingModel(), std::nullopt, longWait);
            QCOMPARE(m_session->downloads().modelsChanged(), 1);
            QCOMPARE(m_session->downloads().failedDownload(), std::nullopt);
        }
    }

    // A download of a model whose files were complete loads them; cancelling it keeps them.
    void cancellingADownloadOfCompleteFilesKeepsThem_data()
    {
        QTest::addColumn<bool>("firstRun");
        QTest::newRow("Settings download") << false;
        QTest::newRow("first-run download") << true;
    }

    void cancellingADownloadOfCompleteFilesKeepsThem()
    {
        QFETCH(bool, firstRun);
        if (firstRun)
            m_session->downloads().downloadModel();
        else
            m_session->downloads().startDownload(SpeechModel::parakeetV3);
        m_session->downloads().startDownload(SpeechModel::parakeetV2); // refused while one runs
        // The two kinds of download report their progress in different places: one from Settings
        // sets downloadingModel, the first-run one sets modelStage. One of the two has a value and
        // the other is empty.
        QCOMPARE(m_session->downloads().downloadingModel().has_value(), !firstRun);
        QCOMPARE(m_session->downloads().modelStage().has_value(), firstRun);
        m_session->downloads().cancelDownload();
        QCOMPARE(m_session->downloads().modelDownloadCancelled(), firstRun);
        // The count is 1 as soon as the cancel returns and reaches 2 later. The test waits for 2
        // before it looks at the files and the cleared state.
        QCOMPARE(m_session->downloads().modelsChanged(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_session->downloads().modelsChanged(), 2, longWait);
        QVERIFY(m_fixture->installed(SpeechModel::parakeetV3));
        QCOMPARE(m_session->downloads().modelStage(), std::nullopt);
        QCOMPARE(m_session->downloads().modelDownloadProblem(), std::nullopt);
        QCOMPARE(m_session->downloads().failedDownload(), std::nullopt);
    }

    void removeSparesTheChosenModel()
    {
        // init chose parakeetV3, so this request is turned down. The count below ends at 1, not 2,
        // because only the removal of parakeetV2 changes the installed models.
        m_session->downloads().remove(SpeechModel::parakeetV3);
        m_session->downloads().remove(SpeechModel::parakeetV2);
        QTRY_COMPARE_WITH_TIMEOUT(m_session->downloads().modelsChanged(), 1, longWait);
        QVERIFY(m_fixture->installed(SpeechModel::parakeetV3));
        QVERIFY(!m_fixture->installed(SpeechModel::parakeetV2));
    }
};

// A QApplication is needed, as the notice's button is a widget. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
WENDLOW_TEST_MAIN_WITH(TestDictationSession, QApplication)
#include "tst_DictationSession.moc"
