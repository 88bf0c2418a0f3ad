/*
 * Takes pictures of the main window's pages one after another, changing the live application
 * between shots. Home is shot under different permissions, then History and Vocabulary are shot
 * empty and filled with sample records in the delegate's own store. The Files page gets a session
 * and a window of its own, with a speech step that answers with fixed sentences. The order
 * matters: each shot relies on what the steps before it have stored or removed, and the store is
 * emptied at the end.
 */
#include "MainWindowShots.h"
#include "Shooter.h"
#include "Shots.h"

#include "AccessibilityAccess.h"
#include "AudioFiles.h"
#include "Clock.h"
#include "Dictation.h"
#include "ExactFix.h"
#include "FileTranscriptionQueue.h"
#include "ModelContainer.h"
#include "ModelContext.h"
#include "ModelFolder.h"
#include "NameTerm.h"
#include "Pages/FileResultCard.h"
#include "Pages/HistoryModel.h"
#include "Pages/SearchBox.h"
#include "Pages/WendlowFilesView.h"
#include "Pages/WendlowHistoryView.h"
#include "Session/DictationSession.h"
#include "Session/LastDictation.h"
#include "Shell/AppDelegate.h"
#include "Shell/MainWindow.h"
#include "Shell/Permissions.h"
#include "SpeechEngine.h"
#include "Transcriber.h"
#include "Vocabulary.h"
#include "WavFile.h"

#include <QCryptographicHash>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

using Page = WendlowMainView::Page;

// Switches the accessibility bus and waits until the permissions have read it.
void setAccessibility(AppDelegate &delegate, bool on)
{
    Permissions &permissions = delegate.permissions();
    if (permissions.accessibility() == on)
        return;
    AccessibilityAccess::setBusEnabled(on);
    // At most 40 refreshes, with a pause after each. If the reading never changes, the loop simply
    // ends and the caller goes on with the old one.
    for (int i = 0; i < 40 && permissions.accessibility() != on; ++i) {
        permissions.refresh();
        Shooter::settle(100);
    }
}

void removeAll(ModelContext &context)
{
    // A fetch that fails counts as an empty list, so the other kinds of record are still removed.
    // The loop walks a list of its own, not the context's records.
    for (Dictation *record : context.fetch<Dictation>().value_or(QList<Dictation *>()))
        context.remove(record);
    for (ExactFix *fix : context.fetch<ExactFix>().value_or(QList<ExactFix *>()))
        context.remove(fix);
    for (NameTerm *term : context.fetch<NameTerm>().value_or(QList<NameTerm *>()))
        context.remove(term);
    context.save();
}

void fillHistory(ModelContext &context)
{
    // One reading of the clock serves all the entries, so the gaps between them are exact.
    const QDateTime now = Clock::now();
    // At 16000 samples a second this is half a second of a constant level.
    const std::vector<float> tone(8000, 0.1f);
    struct Kept
    {
        qint64 secondsAgo;
        const char *text;
        const char *original;
        DictationStatus status;
    };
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
        // Only the failed and cancelled entries get a recording; for typed ones this stays empty.
        std::optional<QString> recording;
        if (entry.status != DictationStatus::typed)
            recording = AudioFiles::save(tone, 16000);
        // The texts hold letters outside ASCII, so they are read as UTF-8. A null `original`
        // becomes no value at all, which is not the same as an empty text.
        context.insert(new Dictation({QUuid::createUuid(), now.addSecs(-entry.secondsAgo), QString::fromUtf8(entry.text),
                                      entry.original ? std::optional<QString>(QString::fromUtf8(entry.original))
                                                     : std::nullopt,
                                      entry.status, recording, 4.0}));
    }
    context.save();
}

void fillVocabulary(ModelContext &context)
{
    Vocabulary::addFix(QStringLiteral("Jon"), QStringLiteral("John"), context);
    Vocabulary::addFix(QStringLiteral("my email address"), QStringLiteral("sam@example.com"), context);
    Vocabulary::addFix(QStringLiteral("cube control, kube control, cube cuddle"), QStringLiteral("kubectl"), context);
    Vocabulary::addFix(QStringLiteral("Wend low, Wendlo, Wind low, Windlow"), QStringLiteral("Wendlow"), context);
    Vocabulary::addTerms(QStringLiteral("Paterson, Kubernetes, Jürgen, Café Noir, Project 2, Project 10"), context);
}

// A speech step for the shots: it writes a sentence for any audio, so that the Files page shows
// finished texts without a speech model on this computer. The file whose audio is longest is
// held back until the shot of it being written down is taken.
class SentenceEngine final : public SpeechEngine
{
public:
    // Once opened it stays open, so a recognizer that arrives after the release passes without
    // waiting.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;

        void release()
        {
            // The flag changes under the mutex the waiters check it with. Without that, a waiter
            // could see it closed, miss the notification and sleep on.
            const std::lock_guard lock(mutex);
            open = true;
            opened.notify_all();
        }
    };

    explicit SentenceEngine(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}

    // The folder, the manifest and the number are ignored. Every recognizer made here shares the
    // one gate, so a single release frees them all.
    std::shared_ptr<SpeechRecognizer> load(const QString &, const ModelManifest &, int) override
    {
        return std::make_shared<Recognizer>(m_gate);
    }

private:
    struct Recognizer final : SpeechRecognizer
    {
        explicit Recognizer(std::shared_ptr<Gate> gate) : gate(std::move(gate)) {}
        QString recognize(const std::vector<float> &samples) override
        {
            // More than 80000 samples, or five seconds at 16000 a second. Files of 1.5 and 3
            // seconds come to 24000 and 48000 and pass; one of 65.4 seconds comes to 1046400 and
            // waits.
            if (samples.size() > 16000 * 5) {
                std::unique_lock lock(gate->mutex);
                // The condition is checked before sleeping and after each wake, so an early
                // release and a spurious wake are both handled.
                gate->opened.wait(lock, [this] { return gate->open; });
            }
            // The line between the two sentences is 32000 samples: 24000 gets the short one, 48000
            // the long one.
            if (samples.size() > 16000 * 2)
                return QStringLiteral("Thanks everyone for joining. Today we look at the onboarding numbers, then "
                                      "the launch plan for the spring release, and we finish with questions.");
            return QStringLiteral("Pick up the dry cleaning and call the garage about the brakes.");
        }
        std::shared_ptr<Gate> gate;
    };
    std::shared_ptr<Gate> m_gate;
};

QString writeWav(const QString &folder, const QString &name, double seconds)
{
    const QString path = folder + QLatin1Char('/') + name;
    // The count is cut down to a whole number; 1.5 seconds gives 24000 samples, all of the same
    // value.
    const std::vector<int16_t> samples(size_t(seconds * 16000), 1200);
    // An older file of that name is emptied first. When opening fails, nothing is written and the
    // path is returned all the same.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        WavFile::writePcm16(fd, samples, 16000);
        ::close(fd);
    }
    return path;
}

void shootFilledFiles(Shooter &shooter, AppDelegate &delegate)
{
    // Declared first so that it is destroyed last: the window with its page goes first, then the
    // session, and only then the folder their files lie in.
    QTemporaryDir dir;
    const QString models = dir.filePath(QStringLiteral("model"));
    // A model of one small file, so that the transcriber finds a complete model folder.
    QDir().mkpath(models);
    // The manifest below takes its size and its hash from these same bytes, so the file and its
    // description cannot drift apart.
    const QByteArray content("sentences\n");
    QFile file(models + QStringLiteral("/sentences.txt"));
    file.open(QIODevice::WriteOnly);
    file.write(content);
    file.close();
    const ModelManifest none{QStringLiteral("shots/sentences"), QStringLiteral("0"),
                             {{QStringLiteral("sentences.txt"), content.size(),
                               QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()}}};
    ModelFolder::writeMarker(models, none);
    auto gate = std::make_shared<SentenceEngine::Gate>();
    DictationSession::Parts parts;
    // The folder path and the manifest are captured by value, and every speech model is led to the
    // same folder.
    parts.transcriber = std::make_shared<Transcriber>(std::make_shared<SentenceEngine>(gate), [models, none](SpeechModel) {
        return Transcriber::ModelLocation{models, none};
    });
    // The session and the page are both given this answer, so they agree that each model is
    // downloaded.
    SpeechModelFiles onDisk;
    onDisk.isDownloaded = [](SpeechModel) { return true; };
    parts.models = onDisk;
    DictationSession session(delegate.container().mainContext(), std::move(parts));
    FileTranscriptionQueue &queue = *session.fileQueue();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Wendlow"));
    window.resize(delegate.mainWindow().window()->size());
    // The page becomes the window's central widget, and the window deletes it.
    auto *page = new WendlowFilesView(session, onDisk);
    window.setCentralWidget(page);
    window.show();

    const QString folder = dir.path();
    // Only three of the five paths are written to disk; the slides and the moved memo lead to no
    // file. The long recording comes last, because the wait below looks at the last item.
    queue.add({QUrl::fromLocalFile(writeWav(folder, QStringLiteral("Errands.m4a.wav"), 1.5)),
               QUrl::fromLocalFile(writeWav(folder, QStringLiteral("Team meeting, Monday morning, with the whole "
                                                                   "design and product group.wav"),
                                            3)),
               QUrl::fromLocalFile(folder + QStringLiteral("/Slides.pdf")),
               QUrl::fromLocalFile(folder + QStringLiteral("/Moved voice memo.m4a")),
               QUrl::fromLocalFile(writeWav(folder, QStringLiteral("Interview.wav"), 65.4))});
    // Waits until the last file is being written down, for at most 100 rounds. The gate then keeps
    // it in that step while the picture is taken.
    for (int i = 0; i < 100 && queue.items().last().state.value != FileTranscriptionQueue::State::transcribing; ++i)
        Shooter::settle(50);
    // Two finished texts ticked: the selection bar shows.
    for (FileResultCard *card : page->cards()) {
        if (card->item().state.value == FileTranscriptionQueue::State::done)
            card->checkBox()->click();
    }
    shooter.both(QStringLiteral("main-files-filled"), &window);
    // A recognizer waiting at the gate cannot return until it opens, so this comes before the
    // session is torn down at the end of the function.
    gate->release();
    queue.cancelAll();
    Shooter::settle(100);
}

} // namespace

void shootPages(Shooter &shooter, AppDelegate &delegate)
{
    ModelContext &context = delegate.container().mainContext();
    shootMainPage(shooter, delegate, Page::home);
    // Home with something left to set up, and with nothing.
    const bool accessibility = delegate.permissions().accessibility();
    setAccessibility(delegate, false);
    shootMainPage(shooter, delegate, Page::home, QStringLiteral("problems"));
    setAccessibility(delegate, true);
    shootMainPage(shooter, delegate, Page::home, QStringLiteral("ready"));
    setAccessibility(delegate, accessibility);
    // The last text, once History could not keep it.
    LastDictation::shared().record(QStringLiteral("see you at the cafe at ten"), std::nullopt);
    LastDictation::shared().setUnsaved(true);
    shootMainPage(shooter, delegate, Page::home, QStringLiteral("not-kept"));
    LastDictation::shared().setUnsaved(false);

    // This takes away replacements and words as well as dictations, so the first Vocabulary shot
    // further down is empty too.
    removeAll(context);
    shootMainPage(shooter, delegate, Page::history);
    fillHistory(context);
    shootMainPage(shooter, delegate, Page::history, QStringLiteral("filled"));
    if (auto *history = qobject_cast<WendlowHistoryView *>(delegate.mainWindow().view()->currentPage())) {
        history->searchBox()->field()->setText(QStringLiteral("report"));
        shooter.both(QStringLiteral("main-history-search"), delegate.mainWindow().window());
        // The search is cleared before picking, so that the picks are not made while the word
        // still narrows the list.
        history->searchBox()->field()->clear();
        history->selectButton()->click();
        history->model().toggleAllPicks();
        shooter.both(QStringLiteral("main-history-select"), delegate.mainWindow().window());
        // Leaves the choosing of dictations before the next page is shown.
        history->doneButton()->click();
    }

    shootMainPage(shooter, delegate, Page::files);
    shootFilledFiles(shooter, delegate);

    shootMainPage(shooter, delegate, Page::vocabulary);
    fillVocabulary(context);
    shootMainPage(shooter, delegate, Page::vocabulary, QStringLiteral("filled"));
    removeAll(context);
}
