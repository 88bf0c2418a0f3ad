/*
 * Describes the pictured states of Home, History, Files and Vocabulary as a list of named
 * functions that are run later. A state usually changes shared things first, such as the store,
 * the defaults, the permissions or the last dictation, then shows the page again where it reads
 * them only when made. What has to be put back is registered with onDone, and objects that must
 * outlast the function are given to the state to hold. States that need speech run a session of
 * their own, whose recognizer returns fixed sentences and can be held at a gate, but that session
 * still works on the delegate's store.
 */
#include "AreaStates.h"
#include "MainWindowStates.h"

#include "HotkeyKit/HotkeyController.h"
#include "HotkeyKit/HotkeyWording.h"
#include "InsertKit/AccessibilityAccess.h"
#include "Pages/DictateCard.h"
#include "Pages/FileDropArea.h"
#include "Pages/FileResultCard.h"
#include "Pages/HistoryModel.h"
#include "Pages/HistoryPeriod.h"
#include "Pages/HowToCard.h"
#include "Pages/LazyList.h"
#include "Pages/SearchBox.h"
#include "Pages/VocabularyRow.h"
#include "Pages/WendlowFilesView.h"
#include "Pages/WendlowHistoryView.h"
#include "Pages/WendlowHomeView.h"
#include "Pages/WendlowVocabularyView.h"
#include "Services/AccessibilityRepair.h"
#include "Services/HistoryStore.h"
#include "Services/Permissions.h"
#include "Session/DictationSession.h"
#include "Session/LastDictation.h"
#include "Shell/AppDelegate.h"
#include "Shell/MainWindow.h"
#include "SpeechKit/FileTranscriptionQueue.h"
#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/SpeechEngine.h"
#include "SpeechKit/Transcriber.h"
#include "StandInMicrophones.h"
#include "Store/AudioFiles.h"
#include "Store/Defaults.h"
#include "Store/Dictation.h"
#include "Store/ExactFix.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/Vocabulary.h"
#include "Surfaces/MainPages.h"
#include "Surfaces/SegmentedControl.h"
#include "Utils/Clock.h"
#include "Utils/WavFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

using Page = MainPages::Page;

// Switches the accessibility bus and waits until the permissions have read it.
void setAccessibility(AppDelegate &delegate, bool on)
{
    Permissions &permissions = delegate.permissions();
    // When the reading is already right, the bus is not touched. Putting back an unchanged setting
    // therefore costs nothing.
    if (permissions.accessibility() == on)
        return;
    AccessibilityAccess::setBusEnabled(on);
    // Two waits in one: each refresh gets a span of 100 for its result to arrive, and the whole is
    // repeated up to 4000. The outcome is not checked, so after a timeout the caller goes on with
    // whatever is read.
    WindowStates::waitFor([&] {
        permissions.refresh();
        return WindowStates::waitFor([&] { return permissions.accessibility() == on; }, 100);
    }, 4000);
}

// Reads the permissions again until the microphone reads as given.
void readMicrophone(AppDelegate &delegate, Permissions::Microphone microphone)
{
    // This sets nothing by itself. The sound server has to be in the wanted condition already, or
    // the wait runs out.
    Permissions &permissions = delegate.permissions();
    WindowStates::waitFor([&] {
        permissions.refresh();
        return WindowStates::waitFor([&] { return permissions.microphone() == microphone; }, 100);
    }, 4000);
}

// A sound server that does not answer while the state lasts: the microphone reads as denied.
void holdSilentSoundServer(AppDelegate &delegate, ShownState &state)
{
    const Permissions::Microphone before = delegate.permissions().microphone();
    state.onDone([&delegate, before] { readMicrophone(delegate, before); });
    state.hold(std::make_shared<StandInMicrophones>(std::vector<AudioSource>{}, false));
    readMicrophone(delegate, Permissions::Microphone::denied);
}

// The accessibility bus as given while the state lasts.
void holdAccessibility(AppDelegate &delegate, ShownState &state, bool on)
{
    // Taken before the switch; read after it, this would be the new setting and the undo would
    // keep it.
    const bool before = delegate.permissions().accessibility();
    setAccessibility(delegate, on);
    state.onDone([&delegate, before] { setAccessibility(delegate, before); });
}

void removeAll(ModelContext &context)
{
    // A failed fetch is taken as an empty list. The loop runs over a list of its own, so removing
    // a record does not disturb it.
    for (Dictation *record : context.fetch<Dictation>().value_or(QList<Dictation *>()))
        context.remove(record);
    for (ExactFix *fix : context.fetch<ExactFix>().value_or(QList<ExactFix *>()))
        context.remove(fix);
    for (NameTerm *term : context.fetch<NameTerm>().value_or(QList<NameTerm *>()))
        context.remove(term);
    // One save covers all three kinds of record.
    context.save();
}

void fillHistory(ModelContext &context)
{
    // All ages count back from this one moment. An entry of 3600 is exactly an hour old, and one
    // of 86400 * 9 nine days old.
    const QDateTime now = Clock::now();
    // 8000 samples, which is half a second at the rate of 16000 they are saved with. This is far
    // below the speech step's usual limit for holding audio back, which is why the retrying state
    // sets its own.
    const std::vector<float> tone(8000, 0.1f);
    struct Kept
    {
        qint64 secondsAgo;
        const char *text;
        const char *original;
        DictationStatus status;
    };
    // Six entries, from newest to oldest. The failed one is needed by the retrying state, and the
    // two oldest lie days back for the state with an empty range.
    const Kept kept[] = {
        {120, "Send the quarterly report to Maria before Friday, and copy the whole team so nobody is "
              "surprised by the numbers.",
         "send the quarterly report to maria before friday and um copy the whole team so nobody is surprised by "
         "the numbers",
         DictationStatus::typed},
        {900, "", nullptr, DictationStatus::failed},
        {3600, "Remind Jürgen that the café meeting moved to Thursday at three.", nullptr, DictationStatus::typed},
        {7200, "", nullptr, DictationStatus::cancelled},
        {86400 * 2, "Draft a reply thanking the customer for the feedback on the new onboarding flow, and ask "
                    "whether the reports arrive on time now that the nightly export runs an hour earlier. Mention "
                    "that the invoice they asked about went out on Monday.",
         nullptr, DictationStatus::typed},
        {86400 * 9, "Buy oat milk, coffee beans and a birthday card for Sam.", nullptr, DictationStatus::typed},
    };
    for (const Kept &entry : kept) {
        // Set only for entries that were not typed, so the failed and the cancelled dictation have
        // audio and the other four have none.
        std::optional<QString> recording;
        if (entry.status != DictationStatus::typed)
            recording = AudioFiles::save(tone, 16000);
        // The texts are read as UTF-8 because of letters such as ü and é. No `original` is passed
        // on as no value, so that it is not mistaken for an empty one.
        context.insert(new Dictation({QUuid::createUuid(), now.addSecs(-entry.secondsAgo), QString::fromUtf8(entry.text),
                                      entry.original ? std::optional<QString>(QString::fromUtf8(entry.original))
                                                     : std::nullopt,
                                      entry.status, recording, 4.0}));
    }
    context.save();
}

void fillVocabulary(ModelContext &context)
{
    // The state with duplicates enters this same pair again, and the first word of the list below.
    // Changing either here means changing it there too.
    Vocabulary::addFix(QStringLiteral("Jon"), QStringLiteral("John"), context);
    Vocabulary::addFix(QStringLiteral("my email address"), QStringLiteral("sam@example.com"), context);
    Vocabulary::addFix(QStringLiteral("cube control, kube control, cube cuddle"), QStringLiteral("kubectl"), context);
    Vocabulary::addFix(QStringLiteral("Wend low, Wendlo, Wind low, Windlow"), QStringLiteral("Wendlow"), context);
    Vocabulary::addTerms(QStringLiteral("Paterson, Kubernetes, Jürgen, Café Noir, Project 2, Project 10"), context);
}

// A speech step for the shots: it writes a sentence for any audio, so that the Files page shows
// finished texts without a speech model on this computer. Audio longer than `heldFrom` samples
// (the longest file's) is held back until the shot of it being written down is taken.
class SentenceEngine final : public SpeechEngine
{
public:
    // Shared by the engine, its recognizers and the state that opens it, so it lives until the
    // last of them lets go. It opens once and is never closed again.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;

        void release()
        {
            // The flag is set under the mutex, so that no waiter can check it, find it closed and
            // then miss the notification.
            const std::lock_guard lock(mutex);
            open = true;
            opened.notify_all();
        }
    };

    // The default of 80000 samples is five seconds at 16000 a second. With 0, any audio that is
    // not empty is held.
    explicit SentenceEngine(std::shared_ptr<Gate> gate, size_t heldFrom = 16000 * 5)
        : m_gate(std::move(gate)), m_heldFrom(heldFrom)
    {
    }

    // What is asked for is ignored: the same kind of recognizer comes back for every model, with
    // the same gate and limit.
    std::shared_ptr<SpeechRecognizer> load(const QString &, const ModelManifest &, int) override
    {
        return std::make_shared<Recognizer>(m_gate, m_heldFrom);
    }

private:
    struct Recognizer final : SpeechRecognizer
    {
        Recognizer(std::shared_ptr<Gate> gate, size_t heldFrom) : gate(std::move(gate)), heldFrom(heldFrom) {}
        QString recognize(const std::vector<float> &samples) override
        {
            // Strictly more than the limit. With the default, 1.5 seconds (24000 samples) and 3
            // seconds (48000) pass, while 65.4 seconds (1046400) waits.
            if (samples.size() > heldFrom) {
                std::unique_lock lock(gate->mutex);
                // Blocks the calling thread for as long as the gate is shut, with no time limit.
                // Whoever makes an engine that holds audio must therefore see to it that the gate
                // is opened.
                gate->opened.wait(lock, [this] { return gate->open; });
            }
            // Chosen by length alone, at 32000 samples: 1.5 seconds gets the errand, 3 seconds the
            // meeting.
            if (samples.size() > 16000 * 2)
                return QStringLiteral("Thanks everyone for joining. Today we look at the onboarding numbers, then "
                                      "the launch plan for the spring release, and we finish with questions.");
            return QStringLiteral("Pick up the dry cleaning and call the garage about the brakes.");
        }
        std::shared_ptr<Gate> gate;
        size_t heldFrom;
    };
    std::shared_ptr<Gate> m_gate;
    size_t m_heldFrom;
};

QString writeWav(const QString &folder, const QString &name, double seconds)
{
    const QString path = folder + QLatin1Char('/') + name;
    // Seconds times rate, cut down to a whole number. The samples are one constant value that is
    // not zero.
    const std::vector<int16_t> samples(size_t(seconds * 16000), 1200);
    // Creates the file for its owner alone, or empties one that is there. If that fails, the path
    // still comes back but leads to nothing new.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        WavFile::writePcm16(fd, samples, 16000);
        ::close(fd);
    }
    return path;
}

// Every speech model "on disk" for the states' own sessions.
SpeechModelFiles sentenceModels()
{
    SpeechModelFiles onDisk;
    // The model asked about makes no difference. The page is given the same answer as the session,
    // so that the two agree.
    onDisk.isDownloaded = [](SpeechModel) { return true; };
    return onDisk;
}

// A session of the state's own whose speech step is `engine`, over a model folder of one small
// file, so that the transcriber finds a complete model.
DictationSession &sentenceSession(AppDelegate &delegate, ShownState &state, std::shared_ptr<SentenceEngine> engine)
{
    // Held by the state, since the transcriber is pointed at this folder long after the function
    // has returned.
    const QString models = state.hold(std::make_shared<QTemporaryDir>()).path();
    const QByteArray content("sentences\n");
    QFile file(models + QStringLiteral("/sentences.txt"));
    file.open(QIODevice::WriteOnly);
    file.write(content);
    // Closed, and with that flushed, before the marker is written and anyone reads the folder.
    file.close();
    // Size and hash are worked out from `content` itself. When the text changes, the manifest
    // follows without further edits.
    const ModelManifest none{QStringLiteral("shots/sentences"), QStringLiteral("0"),
                             {{QStringLiteral("sentences.txt"), content.size(),
                               QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()}}};
    ModelFolder::writeMarker(models, none);
    DictationSession::Parts parts;
    // Both captures are copies, because the locals are gone by the time the transcriber asks for
    // its model.
    parts.transcriber = std::make_shared<Transcriber>(std::move(engine), [models, none](SpeechModel) {
        return Transcriber::ModelLocation{models, none};
    });
    parts.models = sentenceModels();
    // The state keeps the session, and the reference is good only as long as it does. The context
    // is the application's own, so what the session stores or changes there is seen by the main
    // window too.
    return state.hold(std::make_shared<DictationSession>(delegate.container().mainContext(), std::move(parts)));
}

// The Files page with five files: two written down and ticked (the selection bar shows), one
// being written down, one that is no audio and one moved away.
ShownState filledFiles(AppDelegate &delegate)
{
    // The main window, whose size the page's window takes, is made if no state has shown it yet.
    mainPage(delegate, Page::files);
    // A fresh state, not the one returned above: the main window is only prepared here and is not
    // among the windows pictured.
    ShownState state;
    // The recordings get a folder apart from the model's, and the state keeps it while the queue
    // may still read from it.
    auto &dir = state.hold(std::make_shared<QTemporaryDir>());
    auto gate = std::make_shared<SentenceEngine::Gate>();
    const SpeechModelFiles onDisk = sentenceModels();
    DictationSession &session = sentenceSession(delegate, state, std::make_shared<SentenceEngine>(gate));
    FileTranscriptionQueue &queue = *session.fileQueue();
    // Opening the gate comes first, as a recognizer waiting there cannot return otherwise,
    // whatever is cancelled. The gate is captured as a shared pointer, while the queue is reached
    // through the session that the state holds.
    state.onDone([gate, &queue] {
        gate->release();
        queue.cancelAll();
    });

    auto *page = new WendlowFilesView(session, onDisk);
    QMainWindow &window = showInWindowOfItsOwn(delegate, state, page);

    const QString folder = dir.path();
    // Three files are written and two paths are only named, for the slides and the moved memo. The
    // long recording has to stay last, because the wait below reads the last item.
    queue.add({QUrl::fromLocalFile(writeWav(folder, QStringLiteral("Errands.m4a.wav"), 1.5)),
               QUrl::fromLocalFile(writeWav(folder, QStringLiteral("Team meeting, Monday morning, with the whole "
                                                                   "design and product group.wav"),
                                            3)),
               QUrl::fromLocalFile(folder + QStringLiteral("/Slides.pdf")),
               QUrl::fromLocalFile(folder + QStringLiteral("/Moved voice memo.m4a")),
               QUrl::fromLocalFile(writeWav(folder, QStringLiteral("Interview.wav"), 65.4))});
    // The gate holds the last file in this step, so once reached it lasts until the undo step
    // runs.
    WindowStates::waitFor([&queue] {
        return queue.items().last().state.value == FileTranscriptionQueue::State::transcribing;
    });
    // Cards are ticked only when their text is done, so the held file and the two without audio
    // stay unticked.
    for (FileResultCard *card : page->cards()) {
        if (card->item().state.value == FileTranscriptionQueue::State::done)
            card->checkBox()->click();
    }
    WindowStates::settleLayouts();
    state.windows = {&window};
    return state;
}

// History in a window of its own, over a session whose speech step holds every recording back:
// the failed dictation's Try Again clicked, its row working on it.
ShownState historyRetrying(AppDelegate &delegate)
{
    mainPage(delegate, Page::history);
    // The state returned by mainPage is dropped; only the size of the main window is wanted from
    // that call.
    ShownState state;
    ModelContext &context = delegate.container().mainContext();
    removeAll(context);
    // Registered before anything is filled in, so the sample records go away even though the state
    // has more steps to run.
    state.onDone([&context] { removeAll(context); });
    fillHistory(context);
    auto gate = std::make_shared<SentenceEngine::Gate>();
    // The limit is 0 because the kept recording has only 8000 samples. Under the default of 80000
    // it would be written down at once, and the row would not stay at work.
    DictationSession &session = sentenceSession(delegate, state, std::make_shared<SentenceEngine>(gate, 0));
    // Lets the held recognizer return once the picture is taken; nothing else opens this gate.
    state.onDone([gate] { gate->release(); });

    // The page gets the retries of this session, the same object on which the retry below is
    // started. With another session's it could not show the row at work.
    auto *page = new WendlowHistoryView(context, session.retries());
    QMainWindow &window = showInWindowOfItsOwn(delegate, state, page);
    // Stops at the first failed entry. The cancelled one also has a recording but is left alone.
    for (Dictation *record : page->model().entries()) {
        if (record->status() == DictationStatus::failed) {
            session.retries().retry(record, false);
            break;
        }
    }
    // Waits until the retry is under way; the gate then keeps it from finishing before the
    // picture.
    WindowStates::waitFor([&session] { return !session.retries().retrying().isEmpty(); });
    WindowStates::settleLayouts();
    state.windows = {&window};
    return state;
}

// A store emptied for the state, and emptied again after it.
void emptyStore(AppDelegate &delegate, ShownState &state)
{
    ModelContext &context = delegate.container().mainContext();
    removeAll(context);
    // The undo empties the whole store, whatever the state or its page has added in the meantime.
    // It does not bring back what was there before.
    state.onDone([&context] { removeAll(context); });
}

// Home with accessibility off after the accessibility prompt, and a reset of the bus that just
// worked or failed (the dates stop counting after a while, and are put back after the state).
WindowState afterReset(const char *name, const QString &key)
{
    return mainState(QStringLiteral("home-") + QLatin1String(name), Page::home, [key](AppDelegate &delegate, ShownState &state) {
        Defaults &defaults = Defaults::shared();
        // Kept as optional values, so that a default never set can be told from one set to false.
        const std::optional<bool> prompt = defaults.boolValue(Permissions::promptShownKey);
        const std::optional<QDateTime> before = defaults.date(key);
        defaults.setBool(Permissions::promptShownKey, true);
        // The current time makes the reset count as one that has just happened.
        defaults.setDate(key, Clock::now());
        // A value that was missing before is removed again instead of being written, so that the
        // defaults end up as they were found.
        state.onDone([key, prompt, before] {
            Defaults &defaults = Defaults::shared();
            if (prompt)
                defaults.setBool(Permissions::promptShownKey, *prompt);
            else
                defaults.remove(Permissions::promptShownKey);
            if (before)
                defaults.setDate(key, *before);
            else
                defaults.remove(key);
        });
        // Defaults first, then accessibility, then the page once more: the Home that mainState
        // showed was made before any of these changed.
        holdAccessibility(delegate, state, false);
        mainPage(delegate, Page::home);
    });
}

// Home with its dictate card showing a step of a dictation.
WindowState dictating(const char *name, DictateCard::Phase phase)
{
    return mainState(QStringLiteral("home-") + QLatin1String(name), Page::home, [phase](AppDelegate &delegate, ShownState &state) {
        // The phase is set on the card of the page already shown. Showing Home again after this
        // would make a new card without it.
        auto *home = shownPage<WendlowHomeView>(delegate);
        if (!home)
            return;
        const auto [hotkey, mode] = HotkeyController::savedHotkey();
        home->dictateCard()->setPhase(phase, HotkeyWording(hotkey, mode));
        // The wording is built now and kept, so the undo does not depend on the saved hotkey at
        // that time. The page may have been replaced by then, and the guarded pointer is null in
        // that case.
        state.onDone([home = QPointer(home), wording = HotkeyWording(hotkey, mode)] {
            if (home)
                home->dictateCard()->setPhase(DictateCard::Phase::idle, wording);
        });
    });
}

} // namespace

// Only builds the list; nothing is shown or changed until a state is run. The helpers below are
// locals, so the functions they return capture them by value.
QList<WindowState> pagesStates()
{
    using Then = std::function<void(AppDelegate &, ShownState &)>;
    const auto accessibility = [](bool on) -> Then {
        // Home is shown again after the switch, because the page mainState showed was made under
        // the former setting.
        return [on](AppDelegate &delegate, ShownState &state) {
            holdAccessibility(delegate, state, on);
            mainPage(delegate, Page::home);
        };
    };
    // Emptying first means that just the six sample dictations are there, whatever an earlier
    // state has left. The page is not shown again here; it follows the store by itself.
    const Then history = [](AppDelegate &delegate, ShownState &state) {
        emptyStore(delegate, state);
        fillHistory(delegate.container().mainContext());
    };
    // The filled History searched for some words.
    const auto searched = [history](const QString &words) -> Then {
        return [history, words](AppDelegate &delegate, ShownState &state) {
            history(delegate, state);
            // Typed into the page's own field, as a person would, and left there when the state
            // ends.
            if (auto *page = shownPage<WendlowHistoryView>(delegate))
                page->searchBox()->field()->setText(words);
        };
    };
    // The filled History choosing dictations: every one of them, or only the newest.
    const auto picking = [history](bool every) -> Then {
        return [history, every](AppDelegate &delegate, ShownState &state) {
            history(delegate, state);
            auto *page = shownPage<WendlowHistoryView>(delegate);
            if (!page)
                return;
            // The page lists the new dictations on its next turn, and enables Select… then.
            WindowStates::waitFor([page] { return page->selectButton()->isEnabled(); });
            // A click on a disabled button does nothing, which is why the wait above comes first.
            page->selectButton()->click();
            // Either all six are picked or just the first entry. With an empty list nothing is
            // picked, and the wait below runs out.
            if (every)
                page->model().toggleAllPicks();
            else if (!page->model().entries().isEmpty())
                page->model().togglePick(page->model().entries().first()->id());
            // The confirmation for one dictation clicks this button next, and the click would be
            // lost while it is disabled.
            WindowStates::waitFor([page] { return page->deleteSelectedButton()->isEnabled(); });
            // Ends the choosing through the page's own Done button, unless the page has been
            // replaced by then.
            state.onDone([page = QPointer(page)] {
                if (page)
                    page->doneButton()->click();
            });
        };
    };
    return {
        // A first Home: the microphone within reach, accessibility still to be allowed, whatever
        // the desktop's bus says at the time.
        mainState(QStringLiteral("home"), Page::home, accessibility(false)),
        // Neither the sound server nor accessibility within reach.
        mainState(QStringLiteral("home-problems"), Page::home,
                  [](AppDelegate &delegate, ShownState &state) {
                      // Both readings have to be in place before the page is shown again.
                      holdSilentSoundServer(delegate, state);
                      holdAccessibility(delegate, state, false);
                      mainPage(delegate, Page::home);
                  }),
        mainState(QStringLiteral("home-ready"), Page::home, accessibility(true)),
        afterReset("readiness-after-reset", AccessibilityRepair::resetAtKey),
        afterReset("readiness-reset-failed", AccessibilityRepair::failedAtKey),
        dictating("listening", DictateCard::Phase::listening),
        dictating("transcribing", DictateCard::Phase::transcribing),
        dictating("cleaning", DictateCard::Phase::cleaning),
        dictating("inserting", DictateCard::Phase::inserting),
        // The last text, cleaned up, kept in History: the first text on the page folds how it works.
        mainState(QStringLiteral("home-last-text"), Page::home,
                  [](AppDelegate &delegate, ShownState &state) {
                      // Recorded before Home is shown again, with the spoken and the cleaned text
                      // both given. The states without a cleaned text pass no value instead.
                      holdLastDictation(state, QStringLiteral("um so the meeting moved to thursday at three"),
                                        QStringLiteral("The meeting moved to Thursday at three."));
                      mainPage(delegate, Page::home);
                  }),
        // How it works folded with its disclosure, no text dictated yet.
        mainState(QStringLiteral("home-how-it-works-folded"), Page::home,
                  [](AppDelegate &delegate, ShownState &) {
                      // The card has to start open, as the click below switches it over. When it
                      // is not open after all, the state returns early, because a click would then
                      // unfold it.
                      Defaults::shared().setBool(WendlowHomeView::howToOpenKey, true);
                      mainPage(delegate, Page::home);
                      auto *home = shownPage<WendlowHomeView>(delegate);
                      if (!home || !home->howToCard()->isOpen())
                          return;
                      home->howToCard()->disclosure()->click();
                  }),
        // The last text, once History could not keep it.
        mainState(QStringLiteral("home-not-kept"), Page::home,
                  [](AppDelegate &delegate, ShownState &state) {
                      // No cleaned text, and the flag for an unsaved one set. Both go back to
                      // their former values with the state.
                      holdLastDictation(state, QStringLiteral("see you at the cafe at ten"), std::nullopt, true);
                      mainPage(delegate, Page::home);
                  }),
        mainState(QStringLiteral("history"), Page::history,
                  [](AppDelegate &delegate, ShownState &state) {
                      emptyStore(delegate, state);
                  }),
        mainState(QStringLiteral("history-filled"), Page::history, history),
        mainState(QStringLiteral("history-search"), Page::history, searched(QStringLiteral("report"))),
        mainState(QStringLiteral("history-select"), Page::history, picking(true)),
        // One dictation picked, and Delete asking whether it should go.
        confirmationState(QStringLiteral("history-delete-one"), Page::history, picking(false),
                          [](AppDelegate &delegate) {
                              // Runs while the confirmation handler is set to take the question
                              // down. The click gets its answer at once, and nothing is deleted by
                              // it.
                              if (auto *page = shownPage<WendlowHistoryView>(delegate))
                                  page->deleteSelectedButton()->click();
                          }),
        confirmationState(QStringLiteral("history-delete-all"), Page::history, history, [](AppDelegate &delegate) {
            // Needs no picks, so the state is prepared with the filled History alone.
            if (auto *page = shownPage<WendlowHistoryView>(delegate))
                page->deleteAllButton()->click();
        }),
        // One dictation deleted, the banner offering to undo it.
        mainState(QStringLiteral("history-undo"), Page::history,
                  [history](AppDelegate &delegate, ShownState &state) {
                      history(delegate, state);
                      // The page is checked for entries first, since taking the first of an empty
                      // list is not allowed.
                      if (auto *page = shownPage<WendlowHistoryView>(delegate); page && !page->model().entries().isEmpty())
                          page->model().deleteWithUndo(page->model().entries().first());
                  }),
        mainState(QStringLiteral("history-no-match"), Page::history, searched(QStringLiteral("xylophone"))),
        // Only older dictations kept, and Today chosen in the range picker.
        mainState(QStringLiteral("history-empty-range"), Page::history,
                  [history](AppDelegate &delegate, ShownState &state) {
                      history(delegate, state);
                      auto *page = shownPage<WendlowHistoryView>(delegate);
                      if (!page)
                          return;
                      page->periodPicker()->segment(HistoryPeriod::today)->click();
                      // Registered before the records go, so that the picker is put back to the
                      // whole range even if the page stays in use.
                      state.onDone([page = QPointer(page)] {
                          if (page)
                              page->periodPicker()->segment(HistoryPeriod::all)->click();
                      });
                      // Walks a copy, because the model's own list may change as records are
                      // removed. With the time at noon, the four entries up to two hours old fall
                      // on today and go, and those two and nine days old stay in the store.
                      for (Dictation *record : QList<Dictation *>(page->model().entries()))
                          delegate.container().mainContext().remove(record);
                      delegate.container().mainContext().save();
                  }),
        // The first row's Copy just clicked.
        mainState(QStringLiteral("history-copied"), Page::history,
                  [history](AppDelegate &delegate, ShownState &state) {
                      history(delegate, state);
                      // The mark is set on the model directly, so the clipboard is not touched
                      // from here.
                      if (auto *page = shownPage<WendlowHistoryView>(delegate); page && !page->model().entries().isEmpty())
                          page->model().markCopied(page->model().entries().first()->id());
                  }),
        {QStringLiteral("main-history-retrying"), true, historyRetrying},
        // The store could not be opened at launch: History is kept in memory for this run.
        mainState(QStringLiteral("history-temporary"), Page::history,
                  [history](AppDelegate &delegate, ShownState &state) {
                      // The former value is read before it is changed, and the page is shown again
                      // at the end so that it is made with the flag set.
                      const bool before = HistoryStore::isTemporary();
                      HistoryStore::setTemporary(true);
                      state.onDone([before] { HistoryStore::setTemporary(before); });
                      history(delegate, state);
                      mainPage(delegate, Page::history);
                  }),
        mainState(QStringLiteral("history-off"), Page::history,
                  [history](AppDelegate &delegate, ShownState &state) {
                      history(delegate, state);
                      // Filled while history is still being kept under the former choice, and only
                      // then switched off.
                      const KeepHistory before = KeepHistory::current();
                      KeepHistory::setCurrent(KeepHistory::off);
                      state.onDone([before] { KeepHistory::setCurrent(before); });
                      // The page reads the choice as it is made: it is made again.
                      mainPage(delegate, Page::history);
                      // Asks whether the label would show within the page, which does not depend
                      // on the window itself being visible.
                      if (auto *page = shownPage<WendlowHistoryView>(delegate))
                          WindowStates::waitFor([page] { return page->historyOffLabel()->isVisibleTo(page); });
                  }),
        mainState(QStringLiteral("files"), Page::files),
        // A recording dragged over the drop area.
        mainState(QStringLiteral("files-drag-hover"), Page::files,
                  [](AppDelegate &delegate, ShownState &state) {
                      auto *page = shownPage<WendlowFilesView>(delegate);
                      if (!page)
                          return;
                      // The drag event keeps only a pointer to this data and does not own it. The
                      // state holds it so that it is still there while the picture is taken.
                      auto &data = state.hold(std::make_shared<QMimeData>());
                      // Only the address is needed for a hover; the file does not have to exist.
                      data.setUrls({QUrl::fromLocalFile(QDir::home().filePath(QStringLiteral("Interview.m4a")))});
                      FileDropArea *area = page->dropArea();
                      QDragEnterEvent enter(area->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                      // Delivered before the call returns, so an event on the stack is enough.
                      QCoreApplication::sendEvent(area, &enter);
                      // No real drag is going on, so no leave event would come by itself. It is
                      // sent by hand to end the hover, if the area still exists.
                      state.onDone([area = QPointer(area)] {
                          QDragLeaveEvent leave;
                          if (area)
                              QCoreApplication::sendEvent(area, &leave);
                      });
                  }),
        {QStringLiteral("main-files-filled"), true, filledFiles},
        // Copy All just clicked: the message line under the drop area says what was copied.
        {QStringLiteral("main-files-copied"), true,
         [](AppDelegate &delegate) {
             ShownState state = filledFiles(delegate);
             // The page is found again through the window, because filledFiles hands back only the
             // state. If a cast fails, the empty state says that there is nothing to picture.
             auto *window = qobject_cast<QMainWindow *>(state.window());
             auto *page = window ? qobject_cast<WendlowFilesView *>(window->centralWidget()) : nullptr;
             if (!page)
                 return ShownState();
             page->copyAllButton()->click();
             // The message is the sign that the copy has gone through, so the layouts are settled
             // only after it.
             WindowStates::waitFor([page] { return !page->message().isEmpty(); });
             WindowStates::settleLayouts();
             return state;
         }},
        // The same list in the smallest window: the selection bar still on one row.
        {QStringLiteral("main-files-filled-smallest"), true,
         [](AppDelegate &delegate) {
             ShownState state = filledFiles(delegate);
             QWidget *window = state.window();
             if (!window)
                 return ShownState();
             // This minimum was taken over from the main window when the page's window was made.
             const QSize smallest = window->minimumSize();
             window->resize(smallest);
             // The window system may carry out the new size later than the call, and the layouts
             // must be settled for the size that is pictured.
             WindowStates::waitFor([window, smallest] { return window->size() == smallest; });
             WindowStates::settleLayouts();
             return state;
         }},
        mainState(QStringLiteral("vocabulary"), Page::vocabulary,
                  [](AppDelegate &delegate, ShownState &state) { emptyStore(delegate, state); }),
        mainState(QStringLiteral("vocabulary-filled"), Page::vocabulary,
                  [](AppDelegate &delegate, ShownState &state) {
                      emptyStore(delegate, state);
                      fillVocabulary(delegate.container().mainContext());
                  }),
        // A replacement and a word that are there already.
        mainState(QStringLiteral("vocabulary-duplicates"), Page::vocabulary,
                  [](AppDelegate &delegate, ShownState &state) {
                      emptyStore(delegate, state);
                      fillVocabulary(delegate.container().mainContext());
                      auto *page = shownPage<WendlowVocabularyView>(delegate);
                      if (!page)
                          return;
                      // Gives the page time to list the new records before its fields are used.
                      WindowStates::settleLayouts();
                      // Exactly the pair that fillVocabulary has stored, and further down the
                      // first of its words. Both forms are sent off in turn, so each has its own
                      // duplicate to report.
                      page->heardField()->setText(QStringLiteral("Jon"));
                      page->writtenField()->setText(QStringLiteral("John"));
                      page->fixButton()->click();
                      page->termField()->setText(QStringLiteral("Paterson"));
                      page->termButton()->click();
                  }),
        // The first replacement being changed.
        mainState(QStringLiteral("vocabulary-change"), Page::vocabulary,
                  [](AppDelegate &delegate, ShownState &state) {
                      emptyStore(delegate, state);
                      fillVocabulary(delegate.container().mainContext());
                      auto *page = shownPage<WendlowVocabularyView>(delegate);
                      if (!page)
                          return;
                      WindowStates::settleLayouts();
                      // Searches the list at every depth. The order is that of the child widgets,
                      // so the first one found is taken as the first row.
                      const QList<VocabularyRow *> rows = page->fixList()->findChildren<VocabularyRow *>();
                      if (!rows.isEmpty())
                          rows.first()->changeButton()->click();
                      // Cancelling leaves the replacement unchanged. The check for an open edit is
                      // needed because the page may be gone or may have left editing before the
                      // undo runs.
                      state.onDone([page = QPointer(page)] {
                          if (page && page->editingFix())
                              page->fixCancelButton()->click();
                      });
                  }),
    };
}
