/*
 * Drives the page that turns audio files into texts, and its result cards, against a session and
 * queue made afresh for each test. Files go in through the queue, a made-up drop or a file panel
 * whose answer is set beforehand. Texts arrive later, so a test that needs them waits for
 * allFinished() before it looks at cards, clipboard or saved files. The queue keeps the order of
 * arrival while the cards stand newest first, so an index into one runs opposite to the other. The
 * temporary folder is shared by all tests, so each uses names of its own where leftovers would
 * matter.
 */
#include "CutText.h"
#include "FixedClock.h"
#include "IntakeKit/ReceivedFiles.h"
#include "NoiseWav.h"
#include "Pages/FileDropArea.h"
#include "Pages/FileResultCard.h"
#include "Pages/LazyList.h"
#include "Pages/WendlowFilesView.h"
#include "SessionFixture.h"
#include "SpeechKit/FileListLogic.h"
#include "SpeechKit/FileTranscriptionQueue.h"
#include "Surfaces/Brand.h"
#include "Surfaces/ElidedLabel.h"
#include "Surfaces/FilePanel.h"
#include "Surfaces/TextTone.h"
#include "TestEnvironment.h"
#include "ToolTipText.h"
#include "Utils/FileAudioError.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

using Item = FileTranscriptionQueue::Item;
using State = FileTranscriptionQueue::State;

namespace {

// The limit in milliseconds for waiting on the model. QTest's usual five seconds could be too
// short for real transcription on a slow machine.
constexpr int transcribed = 60000;

// Two seconds of noise as a 16 kHz WAV file: the tiny model writes "hello" for it.
QString noiseWav(const QString &folder, const QString &name)
{
    // Makes missing parents too, and succeeds when the folder is already there.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    // An empty path tells the caller that the file could not be written.
    return writeNoiseWav(QFile::encodeName(path)) ? path : QString();
}

// A file that cannot be opened reads as empty, so comparing it with an expected text fails just as
// for a file with nothing in it.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder this process cannot create files in, also when it runs as root.
QString unwritableFolder(const QTemporaryDir &dir)
{
    // Permission bits do not stop root, so a locked folder would prove nothing. In /proc no
    // ordinary file can be created, even by root.
    if (::geteuid() == 0)
        return QStringLiteral("/proc");
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(folder);
    // The folder can be read and entered but takes no new entries.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    return folder;
}

// An item made by hand for a card to show. It is not put in the queue, so its file need not exist,
// and its start and length stay unset until a test fills them.
Item itemIn(State state, const QString &name = QStringLiteral("Interview.m4a"))
{
    Item item;
    item.id = QUuid::createUuid();
    item.url = QUrl::fromLocalFile(QStringLiteral("/recordings/") + name);
    item.state = state;
    return item;
}

} // namespace

class tst_WendlowFilesView : public QObject
{
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;
    // Made by the fixture and declared after it, so it is also destroyed first when the members go
    // in reverse order.
    std::unique_ptr<DictationSession> m_session;
    // QTest uses one object for all tests, so this folder lasts for the whole run and cleanup()
    // does not empty it.
    QTemporaryDir m_dir;
    // The page's model check reads this flag each time it is asked. init() sets it back, so a test
    // may clear it freely.
    bool m_modelOnDisk = true;

    // Usable only between init() and cleanup(), since the queue belongs to the current session.
    FileTranscriptionQueue &queue() { return *m_session->fileQueue(); }

    // The tests keep the page in a local variable, so it is gone before cleanup() ends the session
    // it works on.
    std::unique_ptr<WendlowFilesView> makePage()
    {
        SpeechModelFiles models;
        models.isDownloaded = [this](SpeechModel) { return m_modelOnDisk; };
        auto page = std::make_unique<WendlowFilesView>(*m_session, models);
        page->resize(760, 700);
        // A child of a hidden window is never visible to isVisible(), so the page has to be shown
        // for the checks of its controls to mean anything.
        page->show();
        return page;
    }

    // Sends the events of a drag straight to the widget, without a window system. The data stays
    // the caller's and has to outlive the call.
    static void drop(QWidget *target, QMimeData *data)
    {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // As in a real drag, the enter event goes before the drop. A test can then check that the
        // drop has ended the targeted state.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        // A failure here leaves only this helper: the test is marked as failed, but the calling
        // method runs on.
        QVERIFY(event.isAccepted());
    }

    // An empty queue counts as not finished, because all_of is true for no items and a wait would
    // end before anything was queued. Failed items count as finished, so callers that need a text
    // check the state too.
    bool allFinished()
    {
        const QList<Item> &items = queue().items();
        return !items.isEmpty() && std::all_of(items.cbegin(), items.cend(), [](const Item &i) { return i.isFinished(); });
    }

    // Queues noise files of these names, each in a folder of its own, and waits for their texts.
    void transcribe(const QStringList &names)
    {
        QList<QUrl> urls;
        int n = 0;
        // The number gives each file its own folder. Two files named "Talk.wav" become 0/Talk.wav
        // and 1/Talk.wav and do not overwrite each other.
        for (const QString &name : names)
            urls.append(QUrl::fromLocalFile(noiseWav(m_dir.filePath(QString::number(n++)), name)));
        // Handed over in one call, so the items keep the order of the names.
        queue().add(urls);
        QTRY_VERIFY_WITH_TIMEOUT(allFinished(), transcribed);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        m_modelOnDisk = true;
        // The panel's answer is static and would outlive a test that set it without opening a
        // panel.
        FilePanel::clearNextAnswer();
    }

    void cleanup()
    {
        // The session goes before the fixture that made it.
        m_session.reset();
        m_fixture.reset();
    }

    // The sentences are built while the table is filled, so sentences() only compares. The rows
    // pair counts of 1 with other counts to hold singular and plural apart.
    void sentences_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("expected");
        QTest::newRow("copied all") << WendlowFilesView::copiedAllText(3) << "Copied all 3 texts.";
        QTest::newRow("copied one") << WendlowFilesView::copiedSelectedText(1) << "Copied 1 text.";
        QTest::newRow("copied two") << WendlowFilesView::copiedSelectedText(2) << "Copied 2 texts.";
        QTest::newRow("merged") << WendlowFilesView::copiedMergedText(2)
                                << "Copied the merged text of 2 files, oldest first.";
        QTest::newRow("cleared one") << WendlowFilesView::clearedText(1) << "Cleared 1 file.";
        // Zero takes the plural, as 2 does.
        QTest::newRow("cleared none") << WendlowFilesView::clearedText(0) << "Cleared 0 files.";
        QTest::newRow("saved, one file too") << WendlowFilesView::savedAllText(1, "Notes") << "Saved 1 text files in Notes.";
        // The first number is how many were saved, the second how many were asked for; saving none
        // uses the same sentence.
        QTest::newRow("saved some") << WendlowFilesView::savedSomeText(0, 2)
                                    << "Saved 0 of 2. The others couldn’t be written there.";
        QTest::newRow("card copied") << FileResultCard::copiedText("a.m4a") << "Copied the text of a.m4a.";
        QTest::newRow("card saved") << FileResultCard::savedText("a 2.txt") << "Saved a 2.txt.";
    }

    void sentences()
    {
        QFETCH(QString, sentence);
        QFETCH(QString, expected);
        QCOMPARE(sentence, expected);
    }

    void length_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("wording");
        QTest::newRow("0.4") << 0.4 << "0 s";
        QTest::newRow("42") << 42.0 << "42 s";
        QTest::newRow("59.4") << 59.4 << "59 s";
        // Rounding comes before the split into minutes: 59.5 becomes 60 and then 1 min 0 s.
        // Splitting first would give "60 s".
        QTest::newRow("59.5 rounds up to a minute") << 59.5 << "1 min 0 s";
        QTest::newRow("60") << 60.0 << "1 min 0 s";
        QTest::newRow("65.4") << 65.4 << "1 min 5 s";
        QTest::newRow("125") << 125.0 << "2 min 5 s";
        // 3725 s is 62 times 60 plus 5, and the minutes simply run past 59.
        QTest::newRow("no hours") << 3725.0 << "62 min 5 s";
    }

    void length()
    {
        QFETCH(double, seconds);
        QFETCH(QString, wording);
        QCOMPARE(FileResultCard::length(seconds), wording);
    }

    // The progress line of a card as the clock moves: the counter runs from the start of the
    // reading and does not restart when writing down begins.
    void progress_data()
    {
        // The state travels as a plain int, which progress() casts back to State::Case.
        QTest::addColumn<int>("state");
        QTest::addColumn<std::optional<qint64>>("startedMsAgo");
        QTest::addColumn<std::optional<double>>("audioSeconds");
        QTest::addColumn<QString>("line");
        const std::optional<double> unknown;
        QTest::newRow("reading") << int(State::reading) << std::optional<qint64>(3400) << unknown
                                 << "Reading the file… 3 s";
        // An item without a start time shows a count of 0 and not an empty place.
        QTest::newRow("not started") << int(State::reading) << std::optional<qint64>() << unknown
                                     << "Reading the file… 0 s";
        // The start lies 5 s after the clock's time, as when the clock is set back. The count
        // stops at 0 and does not go negative.
        QTest::newRow("clock behind the start") << int(State::reading) << std::optional<qint64>(-5000) << unknown
                                                << "Reading the file… 0 s";
        // Elapsed time is cut to whole seconds, not rounded: 12999 ms is still 12 s. The length of
        // the audio is rounded instead.
        QTest::newRow("writing, length unknown") << int(State::transcribing) << std::optional<qint64>(12999) << unknown
                                                 << "Writing it down… 12 s";
        // The length in brackets has the wording of FileResultCard::length(), which makes 1 min 5
        // s of 65.4.
        QTest::newRow("writing, length known") << int(State::transcribing) << std::optional<qint64>(12000)
                                               << std::optional<double>(65.4)
                                               << "Writing it down (1 min 5 s of audio)… 12 s";
    }

    void progress()
    {
        QFETCH(int, state);
        QFETCH(std::optional<qint64>, startedMsAgo);
        QFETCH(std::optional<double>, audioSeconds);
        QFETCH(QString, line);
        const QDateTime now(QDate(2024, 3, 13), QTime(12, 0));
        // Time stands at now until advance() moves it, so the seconds on the card are exact.
        FixedClock clock(now);
        Item item = itemIn({State::Case(state), {}});
        // Without a value startedAt stays unset, which is the "not started" row. A negative value
        // puts the start after now.
        if (startedMsAgo)
            item.startedAt = now.addMSecs(-*startedMsAgo);
        item.audioSeconds = audioSeconds;
        FileResultCard card(item, queue(), false, {}, {});
        QCOMPARE(card.statusLabel()->text(), line);
        // The timer runs for every row here, since both reading and writing down show a moving
        // count.
        QVERIFY(card.isTimerRunning());

        // Only a start in the past gives a count that grows at once. With the start 5 s ahead, two
        // more seconds still show 0, which the sum below would not give.
        if (startedMsAgo && *startedMsAgo > 0) {
            clock.advance(2000);
            // Called directly in place of waiting for the timer. From 3400 ms the line goes to
            // 5400 ms and ends in "5 s"; from 12999 ms it goes to 14999 ms and ends in "14 s".
            card.refreshProgress();
            QVERIFY(card.statusLabel()->text().endsWith(
                QString::number((*startedMsAgo + 2000) / 1000) + QStringLiteral(" s")));
            Item writing = item;
            // Only the state changes and startedAt is kept, so the same seconds are expected as
            // just before. A counter that restarted would show 0 s.
            writing.state = {State::transcribing, {}};
            card.setItem(writing, false);
            QVERIFY(card.statusLabel()->text().endsWith(
                QString::number((*startedMsAgo + 2000) / 1000) + QStringLiteral(" s")));
        }
        Item done = item;
        done.state = {State::done, QStringLiteral("text")};
        card.setItem(done, false);
        // A finished card has nothing left to count, so its timer must not keep running.
        QVERIFY(!card.isTimerRunning());
    }

    // Each row lists the buttons that are visible in a state, in the order in which cardByState()
    // collects them.
    void cardByState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("tickable");
        QTest::newRow("waiting") << int(State::waiting) << "a.m4a" << QStringList{"Cancel"} << false;
        QTest::newRow("reading") << int(State::reading) << "a.m4a" << QStringList{"Cancel"} << false;
        QTest::newRow("done") << int(State::done) << "a.m4a" << QStringList{"Copy", "Save as .txt…", "remove"} << true;
        QTest::newRow("failed, supported") << int(State::failed) << "a.m4a" << QStringList{"Try Again", "remove"} << false;
        // Differs from the row above only in the file name. A type that is not supported would
        // fail again, so there is no Try Again.
        QTest::newRow("failed, not audio") << int(State::failed) << "a.pdf" << QStringList{"remove"} << false;
    }

    void cardByState()
    {
        QFETCH(int, state);
        QFETCH(QString, name);
        QFETCH(QStringList, buttons);
        QFETCH(bool, tickable);
        FileResultCard card(itemIn({State::Case(state), QStringLiteral("text")}, name), queue(), false, {}, {});
        // Without this every button would count as hidden and each list would come out empty.
        card.show();
        QStringList shown;
        for (QPushButton *button : {card.copyButton(), card.saveButton(), card.tryAgainButton(), card.cancelButton()}) {
            if (button->isVisible())
                shown.append(button->text());
        }
        // Added under a word of the test's own, after the four buttons that are known by their
        // text.
        if (card.removeButton()->isVisible())
            shown.append(QStringLiteral("remove"));
        QCOMPARE(shown, buttons);
        // Only a finished text can be selected. In other states the box is disabled, and its tool
        // tip differs to go with that.
        QCOMPARE(card.checkBox()->isEnabled(), tickable);
        QCOMPARE(card.checkBox()->toolTip(), FileResultCard::checkBoxToolTip(tickable));
        QCOMPARE(card.checkBox()->accessibleName(), QStringLiteral("Select ") + name);
        QCOMPARE(card.removeButton()->accessibleName(), QStringLiteral("Remove ") + name);
    }

    void aMissingFileSaysSoWithoutTryAgain_data()
    {
        QTest::addColumn<bool>("lostName");
        QTest::addColumn<QString>("message");
        QTest::newRow("gone") << false << FileAudioError(FileAudioError::missing).message();
        // The file is there, but its name came as text that lost the byte that was not UTF-8
        // (as a file chooser gives it): it says so, never that the file is missing.
        QTest::newRow("its name lost a byte on the way") << true << FileAudioError(FileAudioError::unreadableName).message();
    }

    // A file that is gone says so, and offers no Try Again: it would only fail the same way.
    void aMissingFileSaysSoWithoutTryAgain()
    {
        QFETCH(bool, lostName);
        QFETCH(QString, message);
        // The byte 0xFF cannot occur in UTF-8, so this name has no faithful form as a QString. It
        // is therefore built and used as raw bytes.
        const QByteArray there = QFile::encodeName(m_dir.path()) + "/bad\xff.wav";
        // QTemporaryDir removes only what it can name.
        const auto removed = qScopeGuard([&] { ::unlink(there.constData()); });
        QVERIFY(writeNoiseWav(there));
        auto page = makePage();
        page->show();
        // Decoding puts a replacement character where the bad byte was, so the address no longer
        // leads to the file although it exists. The other row uses a path where nothing lies.
        queue().add({QUrl::fromLocalFile(lostName ? QFile::decodeName(there) : QStringLiteral("/no/such/file.wav"))});
        QTRY_VERIFY_WITH_TIMEOUT(allFinished(), transcribed);
        FileResultCard *card = page->cards().first();
        QCOMPARE(card->failureLabel()->text(), message);
        QVERIFY(card->failureLabel()->isVisible());
        QVERIFY(!card->tryAgainButton()->isVisible());
        QVERIFY(card->removeButton()->isVisible());
    }

    void longNameIsElidedInTheMiddle()
    {
        const QString name = QStringLiteral("Start") + QString(188, QLatin1Char('x')) + QStringLiteral("End.m4a");
        // "Start" is 5 characters, the filling 188 and "End.m4a" 7.
        QCOMPARE(name.size(), 200);
        auto page = makePage();
        page->resize(640, 600);
        // No such file exists, so the item fails without any transcription. The test needs only
        // its name on a card.
        queue().add({QUrl::fromLocalFile(QStringLiteral("/nowhere/") + name)});
        QTRY_VERIFY_WITH_TIMEOUT(allFinished(), transcribed);
        FileResultCard *card = page->cards().first();
        // What is elided depends on the label's width, which it gets only once the layout has run.
        QTRY_VERIFY(card->nameLabel()->width() > 0);
        const QString shown = card->nameLabel()->shownText();
        // Both ends have to survive: the start tells recordings apart and the end carries the
        // file's type.
        QVERIFY2(shown.startsWith(QStringLiteral("Start")) && shown.endsWith(QStringLiteral("End.m4a"))
                     && shown.contains(QStringLiteral("…")),
                 qPrintable(shown));
        // Only the drawn text is shortened. The label still holds the whole name.
        QCOMPARE(card->nameLabel()->text(), name);
        // The buttons stay inside the card.
        const QRect remove(card->removeButton()->mapTo(card, QPoint(0, 0)), card->removeButton()->size());
        // A name this long must not push the remove button over the card's edge.
        QVERIFY(card->rect().contains(remove));
        QVERIFY(card->width() <= page->width());
        // The tool tip gives back the full name that the label cuts.
        QCOMPARE(ToolTipText::shown(card->nameLabel()->toolTip()), name);
    }

    void dropsOfFilesAndFolders()
    {
        auto page = makePage();
        const QString pdf = m_dir.filePath(QStringLiteral("Notes.pdf"));
        // Opening for writing creates an empty file, and the temporary QFile closes it at once.
        QFile(pdf).open(QIODevice::WriteOnly);
        const QString folder = m_dir.filePath(QStringLiteral("Recordings folder"));
        QDir().mkpath(folder);
        const QString wav = noiseWav(m_dir.filePath(QStringLiteral("in")), QStringLiteral("Talk.wav"));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(folder), QUrl::fromLocalFile(wav)});
        // Watching begins before the drop, so the count covers the hand-over of all three
        // addresses.
        QSignalSpy changes(&queue(), &FileTranscriptionQueue::itemsChanged);
        drop(page->dropArea(), &data);
        QCOMPARE(changes.count(), 1); // one drop, one hand-over
        QVERIFY(!page->dropArea()->isTargeted());

        // Queued where they lie, in the order dropped; the two that are not audio fail at once.
        const QList<Item> &items = queue().items();
        QCOMPARE(items.size(), 3);
        // Checked without waiting: the PDF and the folder are turned down as they are queued,
        // while the recording goes on to be transcribed.
        QCOMPARE(items[0].state.value, State::failed);
        QCOMPARE(items[1].state.value, State::failed);
        QCOMPARE(items[2].url, QUrl::fromLocalFile(wav));
        const QList<FileResultCard *> cards = page->cards();
        QCOMPARE(cards.size(), 3);
        // The first item dropped is on the last card, because the newest stands on top.
        QCOMPARE(cards.last()->nameLabel()->text(), QStringLiteral("Notes.pdf"));
        QTRY_VERIFY_WITH_TIMEOUT(allFinished(), transcribed);
        QCOMPARE(queue().items()[2].state, (State{State::done, QStringLiteral("hello")}));
        // The list of cards was taken before the work ended, so this also needs the cards to be
        // updated in place and not replaced.
        QCOMPARE(cards.first()->textLabel()->text(), QStringLiteral("hello"));

        // The same file twice gives two more items.
        data.setUrls({QUrl::fromLocalFile(wav), QUrl::fromLocalFile(wav)});
        drop(page->dropArea(), &data);
        // Three from before and two new ones: the queue does not drop an address it already has.
        QCOMPARE(queue().items().size(), 5);
    }

    // A drop's addresses keep a name that is not UTF-8 percent-encoded ("bad%FF.wav"), and the
    // file is transcribed from them.
    void aDroppedNameThatIsNotUtf8IsTranscribed()
    {
        auto page = makePage();
        const QByteArray path = QFile::encodeName(m_dir.path()) + "/dropped\xff.wav";
        const auto removed = qScopeGuard([&] { ::unlink(path.constData()); });
        QVERIFY(writeNoiseWav(path));
        QMimeData data;
        // Written as the raw list a file manager sends, since going through a QString would lose
        // the byte. Slashes are kept as they are, 0xFF becomes %FF, and each address ends with a
        // carriage return and line feed.
        data.setData(QStringLiteral("text/uri-list"), "file://" + path.toPercentEncoding("/") + "\r\n");
        drop(page->dropArea(), &data);
        QCOMPARE(queue().items().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(allFinished(), transcribed);
        QCOMPARE(queue().items().first().state, (State{State::done, QStringLiteral("hello")}));
        // The label can only show a replacement character for the byte, although the file was
        // opened by its true name.
        QCOMPARE(page->cards().first()->nameLabel()->text(), QStringLiteral("dropped\uFFFD.wav"));
    }

    void dropsOfDataAndOfNothingUsable()
    {
        auto page = makePage();
        // A recording that comes as data is copied into a folder of its own in Received Files.
        QMimeData audio;
        // The drop carries the bytes of a recording and no address, so there is no file on disk
        // for the queue to point at yet.
        audio.setData(QStringLiteral("audio/x-wav"),
                      contentsOf(noiseWav(m_dir.filePath(QStringLiteral("src")), QStringLiteral("x.wav"))));
        drop(page->dropArea(), &audio);
        // The copy is written before the item is queued, so the item may appear some time after
        // the drop.
        QTRY_COMPARE(queue().items().size(), 1);
        const QString copy = queue().items().first().url.toLocalFile();
        // The slash after the folder keeps a sibling folder with the same beginning from passing.
        QVERIFY2(copy.startsWith(ReceivedFiles::folder() + QLatin1Char('/')), qPrintable(copy));
        QVERIFY(QFileInfo(copy).isFile());
        QTRY_VERIFY_WITH_TIMEOUT(allFinished(), transcribed);
        QCOMPARE(queue().items().first().state.value, State::done);
        QVERIFY(page->message().isEmpty());

        QMimeData text;
        text.setText(QStringLiteral("just words"));
        // The area accepts the drop, as drop() checks, and the page then says why nothing came of
        // it.
        drop(page->dropArea(), &text);
        QCOMPARE(page->message(), AudioIntake::notAudioMessage());
        QMimeData nothing;
        // Given straight to the page, to see that data without any format gets the same message.
        page->receiveDrop(&nothing);
        QCOMPARE(page->message(), AudioIntake::notAudioMessage());
        // Still the one recording: neither refused drop added an item.
        QCOMPARE(queue().items().size(), 1);
    }

    void saveAllTwiceNumbersTheNames()
    {
        // Two items of the same name, so their texts compete for one file name in the target
        // folder.
        transcribe({QStringLiteral("Talk.wav"), QStringLiteral("Talk.wav")});
        auto page = makePage();
        const QString target = m_dir.filePath(QStringLiteral("Out"));
        QDir().mkpath(target);
        // Something that is no regular file already has the first name: it is left alone.
        QVERIFY(::mkfifo(QFile::encodeName(QDir(target).filePath(QStringLiteral("Talk.txt"))).constData(), 0600) == 0);
        // The first round finds "Talk.txt" taken and writes "Talk 2.txt" and "Talk 3.txt"; the
        // second goes on with 4 and 5. Nothing saved earlier is overwritten.
        for (int round = 0; round < 2; ++round) {
            FilePanel::setNextAnswer({QUrl::fromLocalFile(target)});
            page->saveAllButton()->click();
            QCOMPARE(page->message(), QStringLiteral("Saved 2 text files in Out."));
            QCOMPARE(FilePanel::lastRequest()->title, QStringLiteral("Save the texts in a folder"));
        }
        QCOMPARE(contentsOf(QDir(target).filePath(QStringLiteral("Talk 2.txt"))), QByteArray("hello\n"));
        // QDir::System is needed to list the FIFO, which QDir::Files alone leaves out.
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::System, QDir::Name),
                 (QStringList{"Talk 2.txt", "Talk 3.txt", "Talk 4.txt", "Talk 5.txt", "Talk.txt"}));
        struct stat info {};
        // Looks at the entry without opening it, since opening a FIFO to read would wait for a
        // writer.
        QVERIFY(::lstat(QFile::encodeName(QDir(target).filePath(QStringLiteral("Talk.txt"))).constData(), &info) == 0);
        QVERIFY(S_ISFIFO(info.st_mode));

        FilePanel::setNextAnswer({QUrl::fromLocalFile(unwritableFolder(m_dir))});
        page->saveAllButton()->click();
        // None of the two texts could be written, and the message says so with a count of 0.
        QCOMPARE(page->message(), WendlowFilesView::savedSomeText(0, 2));
        // A cancelled panel changes nothing, the message included.
        FilePanel::setNextAnswer({});
        page->saveAllButton()->click();
        QCOMPARE(page->message(), WendlowFilesView::savedSomeText(0, 2));
    }

    void cardSavesUnderTheNameChosen()
    {
        transcribe({QStringLiteral("Interview.wav")});
        auto page = makePage();
        FileResultCard *card = page->cards().first();
        const QString target = m_dir.filePath(QStringLiteral("Saved"));
        QDir().mkpath(target);

        // The chosen name has no ending, and the file is saved as "Notes.txt".
        FilePanel::setNextAnswer({QUrl::fromLocalFile(QDir(target).filePath(QStringLiteral("Notes")))});
        card->saveButton()->click();
        QCOMPARE(FilePanel::lastRequest()->proposedName, QStringLiteral("Interview.txt"));
        QCOMPARE(page->message(), QStringLiteral("Saved Notes.txt."));
        // A file that is there (or appeared while the panel was open) is never replaced.
        FilePanel::setNextAnswer({QUrl::fromLocalFile(QDir(target).filePath(QStringLiteral("Notes.txt")))});
        card->saveButton()->click();
        QCOMPARE(page->message(), QStringLiteral("Saved Notes 2.txt."));
        QCOMPARE(contentsOf(QDir(target).filePath(QStringLiteral("Notes.txt"))), QByteArray("hello\n"));

        // The folder takes no new files, so the card reports a failed save through the page's
        // message.
        FilePanel::setNextAnswer({QUrl::fromLocalFile(unwritableFolder(m_dir) + QStringLiteral("/x.txt"))});
        card->saveButton()->click();
        QCOMPARE(page->message(), FileResultCard::saveFailedText());
        page->clearFinishedButton()->click();
        // Clearing the finished files also takes away a message that spoke of one of them, and the
        // header goes with the last card.
        QVERIFY(page->message().isEmpty());
        QVERIFY(page->cards().isEmpty());
        QVERIFY(!page->resultsHeader()->isVisible());
    }

    void selectionAndItsActions()
    {
        // The third file holds the same noise, but its name makes it fail. That gives three cards,
        // of which two can be ticked.
        transcribe({QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.pdf")});
        auto page = makePage();
        // A copy, so the ids can still be used after items have left the queue.
        const QList<Item> items = queue().items();
        QVERIFY(page->selectAllButton()->isVisible());
        QVERIFY(page->copyAllButton()->isVisible());
        QVERIFY(!page->stopButton()->isVisible());
        QVERIFY(!page->selectionBar()->isVisible());

        page->cardFor(items[0].id)->checkBox()->click();
        QVERIFY(page->selectionBar()->isVisible());
        QCOMPARE(page->selectedCountLabel()->text(), QStringLiteral("1 selected"));
        // Merging needs at least two texts.
        QVERIFY(!page->mergeButton()->isEnabled());
        page->copySelectedButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
        QCOMPARE(page->message(), QStringLiteral("Copied 1 text."));

        // One of two texts is ticked here. The first click selects both and the second changes
        // nothing; a button that switched back and forth would leave none.
        page->selectAllButton()->click();
        page->selectAllButton()->click();
        QCOMPARE(page->selection().count(), 2);
        QCOMPARE(page->barSelectButton()->text(), QStringLiteral("Select None"));
        QVERIFY(page->mergeButton()->isEnabled());
        QVERIFY(page->cardFor(items[1].id)->isSelected());
        page->copyMerged();
        // Each text stands under its file name after a blank line, with two blank lines between
        // files. The order is that of the queue, not that of the cards.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a.wav\n\nhello\n\n\nb.wav\n\nhello"));
        QCOMPARE(page->message(), WendlowFilesView::copiedMergedText(2));

        FilePanel::setNextAnswer({QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("merged.txt")))});
        page->saveMerged();
        // Named after the first file without its ending, then the number of the others.
        QCOMPARE(FilePanel::lastRequest()->proposedName, QStringLiteral("a and 1 more.txt"));
        QCOMPARE(page->message(), QStringLiteral("Saved merged.txt."));

        // A removed card leaves the selection at once.
        page->cardFor(items[1].id)->removeButton()->click();
        QCOMPARE(page->selection().count(), 1);
        page->clearSelectedButton()->click();
        QCOMPARE(page->message(), QStringLiteral("Cleared 1 file."));
        QVERIFY(!page->selectionBar()->isVisible());
        // Of three items one was removed and one cleared, which leaves the failed c.pdf.
        QCOMPARE(queue().items().size(), 1);
        // One failed file left: nothing to tick, and the header still clears it.
        QVERIFY(!page->selectAllButton()->isVisible());
        QVERIFY(page->clearFinishedButton()->isVisible());
    }

    // Without files the page fits and shows no scroll bar; with more cards than fit, it does.
    void theScrollBarShowsOnlyWhenThePageScrolls()
    {
        auto page = makePage();
        QScrollBar *bar = page->list()->verticalScrollBar();
        // Polled, because the bar's visibility settles only when the layout has run.
        QTRY_VERIFY(!bar->isVisible());
        QList<QUrl> urls;
        // None of these files exist. Thirty cards are far taller than the page's 700 pixels,
        // whatever their state.
        for (int i = 0; i < 30; ++i)
            urls.append(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone/%1.wav").arg(i))));
        queue().add(urls);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(bar->maximum() > 0);
    }

    // The selection bar at the page's first width and at the smallest window's: every control
    // at the width its text needs, inside the bar, the actions at its trailing edge; at the first
    // width all on one row, the count and its button beside the actions.
    void theSelectionBarKeepsEveryControlWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneRow");
        QTest::newRow("760, the window's first width") << 760 << true;
        QTest::newRow("680, the smallest window") << 680 << true;
        // Below the smallest window the controls may wrap, so only their widths and places inside
        // the bar are checked.
        QTest::newRow("560, narrower than any window") << 560 << false;
    }

    void theSelectionBarKeepsEveryControlWhole()
    {
        QFETCH(int, width);
        QFETCH(bool, oneRow);
        transcribe({QStringLiteral("a.wav"), QStringLiteral("b.wav")});
        auto page = makePage();
        page->resize(width, 700);
        // The bar is shown only while something is selected.
        page->selectAllButton()->click();
        QWidget *bar = page->selectionBar();
        QTRY_VERIFY(bar->isVisible());
        // Delivers the layout requests still waiting, so the positions measured below are the
        // final ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The bar keeps 12 pixels free on each side, and the controls have to stay within what is
        // left.
        const QRect inside = bar->rect().marginsRemoved(QMargins(12, 12, 12, 12));
        const QList<QWidget *> controls{page->selectedCountLabel(), page->barSelectButton(), page->copySelectedButton(),
                                        page->saveSelectedButton(), page->mergeButton(), page->clearSelectedButton()};
        for (QWidget *control : controls) {
            // Reads the text of labels and buttons alike, as both have a property of that name.
            const QString name = control->property("text").toString();
            QVERIFY2(control->isVisible(), qPrintable(name));
            const QString sizes = QStringLiteral("%1: %2 wide, needs %3").arg(name).arg(control->width());
            // A control narrower than its size hint would cut its text.
            QVERIFY2(control->width() >= control->sizeHint().width(),
                     qPrintable(sizes.arg(control->sizeHint().width())));
            QVERIFY2(inside.contains(control->geometry()), qPrintable(name));
        }
        // Clear is the last of the actions, so its right edge shows that they end at the bar's
        // trailing side.
        QCOMPARE(page->clearSelectedButton()->geometry().right(), inside.right());
        QCOMPARE(CutText::described(bar), QStringList());
        if (!oneRow)
            return;
        // The buttons on one line, Select None among them; the count over Select None or before it,
        // beside the actions.
        const QRect actions = page->copySelectedButton()->geometry();
        // Leaves out the count, which need not stand on the buttons' line.
        const QList<QWidget *> line = controls.mid(1);
        for (QWidget *control : line) {
            const QRect place = control->geometry();
            // One pixel of play allows for the rounding of centres when heights are odd and even.
            QVERIFY2(std::abs(place.center().y() - actions.center().y()) <= 1,
                     qPrintable(QStringLiteral("%1 centred at %2, the actions at %3")
                                    .arg(control->property("text").toString())
                                    .arg(place.center().y())
                                    .arg(actions.center().y())));
        }
        const QRect count = page->selectedCountLabel()->geometry();
        const QRect selectNone = page->barSelectButton()->geometry();
        QVERIFY(count.right() < actions.left() && selectNone.right() < actions.left());
        // Two arrangements are allowed: the count above Select None with the same left edge, or
        // before it on the same line.
        const bool over = count.bottom() < selectNone.top() && count.left() == selectNone.left();
        const bool before = count.right() < selectNone.left() && std::abs(count.center().y() - selectNone.center().y()) <= 1;
        QVERIFY2(over || before,
                 qPrintable(QStringLiteral("count %1,%2 %3x%4, Select None %5,%6 %7x%8")
                                .arg(count.x()).arg(count.y()).arg(count.width()).arg(count.height())
                                .arg(selectNone.x()).arg(selectNone.y()).arg(selectNone.width()).arg(selectNone.height())));
    }

    // Selection and message belong to the page and end with it, while the queue belongs to the
    // session. A second page therefore starts with neither but still shows the file.
    void pageStateEndsWithThePage()
    {
        transcribe({QStringLiteral("a.wav")});
        {
            auto page = makePage();
            page->selectAllButton()->click();
            page->cards().first()->copyButton()->click();
            QCOMPARE(page->message(), QStringLiteral("Copied the text of a.wav."));
            // Exactly one finished file: no Copy All or Save All.
            QVERIFY(!page->copyAllButton()->isVisible());
            QVERIFY(!page->saveAllButton()->isVisible());
        }
        auto page = makePage();
        QVERIFY(page->message().isEmpty());
        QVERIFY(page->selection().isEmpty());
        QCOMPARE(page->cards().size(), 1);
    }

    // Ten thousand queued files: the page builds the cards in view and no others, when it opens
    // on them, when it is scrolled to the end and when as many again come while it is shown.
    void aLargeQueueBuildsOnlyTheCardsInView()
    {
        QList<QUrl> urls;
        for (int i = 0; i < 10000; ++i)
            urls.append(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("many/%1.wav").arg(i))));
        queue().add(urls);
        auto page = makePage();
        QCoreApplication::processEvents();
        // Cards given up by the list may still wait for deletion and would be counted by
        // findChildren(). Those deletions are carried out first.
        const auto built = [&page] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return page->findChildren<FileResultCard *>().size();
        };
        QCOMPARE(page->list()->rowCount(), 10000);
        QVERIFY(!page->cards().isEmpty());
        // Twenty is a generous limit for what fits into 700 pixels; one card per row would make
        // 10000.
        QVERIFY2(built() <= 20, qPrintable(QString::number(built())));
        // The page opens on the newest file, which is the last address queued.
        QCOMPARE(page->cards().first()->item().url, urls.last());
        QVERIFY(page->dropArea()->isVisible());
        QVERIFY(page->resultsHeader()->isVisible());

        QScrollBar *bar = page->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE(bar->value(), bar->maximum());
        // At the bottom stands the oldest file, so the scrolled view shows the right rows and not
        // just few of them.
        QCOMPARE(page->cards().last()->item().url, urls.first());
        QVERIFY2(built() <= 20, qPrintable(QString::number(built())));

        // The same addresses again make new rows, 20000 in all, and the number of cards must not
        // grow with them.
        queue().add(urls);
        QCoreApplication::processEvents();
        QCOMPARE(page->list()->rowCount(), 20000);
        QVERIFY2(built() <= 20, qPrintable(QString::number(built())));
        page->stopButton()->click();
        // Whatever Stop leaves in the queue has to be finished; an empty queue would pass as well.
        QVERIFY(std::all_of(queue().items().cbegin(), queue().items().cend(), [](const Item &i) { return i.isFinished(); }));
    }

    void missingModelWarnsAndBlocksNothing()
    {
        // Set before the page is made, so that it opens with the warning.
        m_modelOnDisk = false;
        auto page = makePage();
        QVERIFY(page->dropArea()->modelWarning()->isVisible());
        // Drawn in its own colour: the list under the page's controls leaves their roles alone.
        QCOMPARE(page->dropArea()->modelWarning()->foregroundRole(), QPalette::WindowText);
        QCOMPARE(page->dropArea()->modelWarning()->palette().color(QPalette::WindowText),
                 TextTone::color(TextTone::Warning));
        const QString wav = noiseWav(m_dir.filePath(QStringLiteral("m")), QStringLiteral("m.wav"));
        FilePanel::setNextAnswer({QUrl::fromLocalFile(wav)});
        page->dropArea()->chooseButton()->click();
        QCOMPARE(FilePanel::lastRequest()->title, QStringLiteral("Choose audio files"));
        // The file is queued although the model is missing: the warning does not keep files out.
        QCOMPARE(queue().items().size(), 1);
        QVERIFY(page->stopButton()->isVisible());
        page->stopButton()->click();
        // The item had not finished, so Stop takes it out of the queue and leaves no failed card
        // behind.
        QVERIFY(queue().items().isEmpty());
        m_modelOnDisk = true;
        // A page opened once the model is there shows no warning.
        auto again = makePage();
        QVERIFY(!again->dropArea()->modelWarning()->isVisible());
    }
};

// Pages, cards and the clipboard need a full QApplication.
WENDLOW_TEST_MAIN_WITH(tst_WendlowFilesView, QApplication)
#include "tst_WendlowFilesView.moc"
