/*
 * Takes audio files by panel or drop, hands them to the session's queue and shows the queue's
 * items as a scrolling list of cards with actions to copy, save, merge and clear. The queue holds
 * the items; the page keeps the ids that are selected and, in m_shown, a copy of the items in
 * display order. A queue change prunes the selection and then runs refresh(), which sets the
 * controls, renews m_shown and gives the list its ids. The list calls back for cards and height
 * estimates by row number, which is an index into m_shown.
 */
#include "Pages/WendlowFilesView.h"

#include "IntakeKit/DropPasteboard.h"
#include "IntakeKit/ReceivedFiles.h"
#include "Pages/ActionRowLayout.h"
#include "Pages/FileDropArea.h"
#include "Pages/FileResultCard.h"
#include "Pages/LazyList.h"
#include "Pages/PageChrome.h"
#include "Pages/TextSaving.h"
#include "Session/DictationSession.h"
#include "SpeechKit/AudioFileLoader.h"
#include "SpeechKit/FileListLogic.h"
#include "SpeechKit/FileTranscriptionQueue.h"
#include "Surfaces/Brand.h"
#include "Surfaces/FilePanel.h"
#include "Surfaces/PlainClipboard.h"
#include "Surfaces/TextTone.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The selection bar's faint brand-coloured rounded box.
class TintedBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor fill = Brand::accentColor();
        fill.setAlphaF(0.12f);
        PageChrome::fillRounded(this, 12, fill);
    }
};

// One card of the list with the space below it and the page's margins beside it.
class CardRow : public QWidget
{
public:
    explicit CardRow(FileResultCard *card)
        : card(card)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 0, 24, 20);
        layout->addWidget(card);
    }

    // The way back from a list row to its card, for cardRow() and cardFor(). The layout makes the
    // card a child of this row, so both live equally long.
    FileResultCard *const card;
};

// Joins all supported extensions into a single filter: wav and mp3 alone would give "Audio and
// video files (*.wav *.mp3)".
QStringList audioFilters()
{
    QStringList patterns;
    for (const QString &extension : AudioFileLoader::supportedExtensions())
        patterns.append(QStringLiteral("*.") + extension);
    return {QStringLiteral("Audio and video files (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')};
}

} // namespace

// The session must already have a file queue, since the pointer is dereferenced here. refresh()
// touches widgets made in makeHeader() and makeSelectionBar(), so it comes last.
WendlowFilesView::WendlowFilesView(DictationSession &session, SpeechModelFiles models, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_queue(*session.fileQueue())
    , m_models(models.completed())
{
    // The drop area and the controls scroll with the cards above them; only the cards in view
    // are built, so a queue of many thousand files opens as fast as a short one.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    // Both functions read m_shown by row. `kept` is null or a widget that cardRow() returned
    // earlier.
    m_list = new LazyList([this](int row, QWidget *kept) { return cardRow(row, kept); },
                          [this](int row, int width) { return estimateCardHeight(row, width); }, this);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    page->addWidget(m_list);

    auto *content = new QWidget(m_list->viewport());
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(24, 24, 24, 20);
    m_column->setSpacing(20);
    m_drop = new FileDropArea(content);
    m_column->addWidget(m_drop);
    connect(m_drop, &FileDropArea::dropped, this, &WendlowFilesView::receiveDrop);
    connect(m_drop->chooseButton(), &QPushButton::clicked, this, &WendlowFilesView::choose);

    m_message = new QLabel(content);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    // What an action did, in the page's body size, to be read at a glance.
    m_message->setFont(Brand::Font::body());
    TextTone::apply(m_message, TextTone::Secondary);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_column->addWidget(m_message);

    m_column->addWidget(makeHeader());
    m_column->addWidget(makeSelectionBar());
    m_list->setHead(content);

    connect(&m_queue, &FileTranscriptionQueue::itemsChanged, this, &WendlowFilesView::queueChanged);
    // The warning about the model depends on what is downloaded, so a change there refreshes the
    // page as well.
    connect(&m_session.downloads(), &SpeechModelDownloads::changed, this, &WendlowFilesView::refresh);
    setMessage(QString());
    refresh();
}

QWidget *WendlowFilesView::makeHeader()
{
    m_header = new QWidget(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Your files"), m_header);
    title->setFont(Brand::Font::bodySemibold());
    row->addWidget(title);
    row->addStretch(1);
    m_selectAll = new QPushButton(QStringLiteral("Select All"), m_header);
    m_selectAll->setToolTip(QStringLiteral("Tick every finished file so you can copy, save, merge, or clear a few at once"));
    m_copyAll = new QPushButton(QStringLiteral("Copy All"), m_header);
    m_saveAll = new QPushButton(QStringLiteral("Save All…"), m_header);
    m_stop = new QPushButton(QStringLiteral("Stop"), m_header);
    m_stop->setToolTip(QStringLiteral("Stop the files that are still waiting or running"));
    m_clearFinished = new QPushButton(QStringLiteral("Clear Finished"), m_header);
    for (QPushButton *button : {m_selectAll, m_copyAll, m_saveAll, m_stop, m_clearFinished})
        row->addWidget(button);

    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        m_selection.selectAll(m_queue.items());
        refresh();
    });
    connect(m_copyAll, &QPushButton::clicked, this, [this] {
        const auto all = finishedEntries();
        PlainClipboard::put(TranscriptFile::combined(all));
        setMessage(copiedAllText(all.size()));
    });
    connect(m_saveAll, &QPushButton::clicked, this, [this] {
        saveAll(finishedEntries());
    });
    connect(m_stop, &QPushButton::clicked, &m_queue, &FileTranscriptionQueue::cancelAll);
    connect(m_clearFinished, &QPushButton::clicked, this, [this] {
        m_queue.clearFinished();
        // An empty message takes away the report of an earlier action. The list itself follows the
        // queue through itemsChanged.
        setMessage(QString());
    });
    return m_header;
}

QWidget *WendlowFilesView::makeSelectionBar()
{
    m_bar = new TintedBar(this);
    m_bar->setAccessibleName(QStringLiteral("Actions for the selected files"));
    // Its actions go to a second row where the page is too narrow for one.
    auto *row = new ActionRowLayout(m_bar);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    m_count = new QLabel(m_bar);
    m_count->setFont(Brand::Font::bodySemibold());
    row->addLeading(m_count);
    m_barSelect = new QPushButton(m_bar);
    row->addLeading(m_barSelect);
    m_copySelected = new QPushButton(QStringLiteral("Copy Selected"), m_bar);
    m_copySelected->setToolTip(QStringLiteral("Copy the chosen texts, each under its file name"));
    m_saveSelected = new QPushButton(QStringLiteral("Save Selected…"), m_bar);
    m_saveSelected->setToolTip(
        QStringLiteral("Save each chosen text as its own .txt file; nothing already there is replaced"));
    m_merge = new QToolButton(m_bar);
    m_merge->setText(QStringLiteral("Merge Selected"));
    m_merge->setToolTip(QStringLiteral("Join the chosen texts into one, oldest first, each under its file name"));
    // A click opens the menu straight away; the button has no action of its own.
    m_merge->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_merge);
    menu->addAction(QStringLiteral("Copy Merged Text"), this, &WendlowFilesView::copyMerged);
    menu->addAction(QStringLiteral("Save Merged as .txt…"), this, &WendlowFilesView::saveMerged);
    m_merge->setMenu(menu);
    m_clearSelected = new QPushButton(QStringLiteral("Clear Selected"), m_bar);
    m_clearSelected->setToolTip(QStringLiteral("Remove the chosen files from the list. Files still being written down "
                                               "are never chosen, so they keep going."));
    // The controls are of two classes, and the braced list needs one common pointer type, hence
    // the casts.
    for (QWidget *control : {static_cast<QWidget *>(m_copySelected), static_cast<QWidget *>(m_saveSelected),
                             static_cast<QWidget *>(m_merge), static_cast<QWidget *>(m_clearSelected)})
        row->addTrailing(control);

    connect(m_barSelect, &QPushButton::clicked, this, [this] {
        // The same test picks the button's text in refresh(), so what it says and what it does
        // agree.
        if (m_selection.allSelected(m_queue.items()))
            m_selection.selectNone();
        else
            m_selection.selectAll(m_queue.items());
        refresh();
    });
    connect(m_copySelected, &QPushButton::clicked, this, [this] {
        PlainClipboard::put(FileListLogic::mergedText(m_selection.ids(), m_queue.items()));
        setMessage(copiedSelectedText(m_selection.count()));
    });
    connect(m_saveSelected, &QPushButton::clicked, this,
            [this] { saveAll(FileListLogic::entries(m_selection.ids(), m_queue.items())); });
    connect(m_clearSelected, &QPushButton::clicked, this, [this] {
        // The ids are needed for clearing, so the selection is emptied only afterwards. The
        // message gives the number the queue returns, not the number that was selected.
        const int cleared = m_queue.clear(m_selection.ids());
        m_selection.selectNone();
        setMessage(clearedText(cleared));
        refresh();
    });
    return m_bar;
}

QString WendlowFilesView::message() const
{
    return m_messageText;
}

void WendlowFilesView::setMessage(const QString &message)
{
    m_messageText = message;
    m_message->setText(message);
    // A hidden label takes no room in the column, so an empty message leaves no gap.
    m_message->setVisible(!message.isEmpty());
}

QList<FileResultCard *> WendlowFilesView::cards() const
{
    QList<FileResultCard *> shown;
    // Ids in view whose widget has not been built are left out, so the result can be shorter than
    // the rows in view.
    for (const QUuid &id : m_list->rowsInView()) {
        if (FileResultCard *card = cardFor(id))
            shown.append(card);
    }
    return shown;
}

FileResultCard *WendlowFilesView::cardFor(const QUuid &id) const
{
    // The cast holds because cardRow() is the one source of the list's row widgets. An id without
    // a built widget gives null.
    const auto *row = static_cast<CardRow *>(m_list->widgetFor(id));
    return row ? row->card : nullptr;
}

QWidget *WendlowFilesView::cardRow(int row, QWidget *kept)
{
    const FileTranscriptionQueue::Item &item = m_shown.at(row);
    const bool selected = m_selection.contains(item.id);
    // A kept row is updated in place. Its toggle function still carries the id it was built with,
    // so a kept row must belong to the same item.
    if (auto *existing = static_cast<CardRow *>(kept)) {
        existing->card->setItem(item, selected);
        return existing;
    }
    // The id is copied for the toggle function, because `item` refers into m_shown, which
    // refresh() replaces.
    const QUuid id = item.id;
    return new CardRow(new FileResultCard(item, m_queue, selected, [this, id] { toggle(id); },
                                          [this](const QString &note) { setMessage(note); }));
}

int WendlowFilesView::estimateCardHeight(int row, int width) const
{
    // Measured heights replace these as cards come into view. Card padding and the name row,
    // then one line of status, or the text at its length (capped) on its panel.
    static const QFontMetrics body(Brand::Font::body());
    const FileTranscriptionQueue::Item &item = m_shown.at(row);
    // The fixed parts add up to 90. An unfinished item adds one line of text, a failed one two.
    const int frame = 20 + 32 + 28 + 10;
    if (item.state.value != FileTranscriptionQueue::State::done)
        return frame + body.lineSpacing() + (item.state.value == FileTranscriptionQueue::State::failed ? body.lineSpacing() : 0);
    // The 48 is the two side margins of a CardRow. The floor of 80 keeps the divisor positive when
    // the list is very narrow or has no width yet.
    const int textWidth = std::max(80, width - 48 - 32 - 24);
    // At width 600 the text gets 496; 1000 characters of average width 7 make 7000 / 496, about
    // 14.1, rounded up to 15 lines.
    const double lines = std::ceil(double(item.state.text.size()) * body.averageCharWidth() / textWidth);
    // An empty text still counts as one line, and the cap of 200 keeps a very long one from giving
    // a huge height. With 15 lines of 20 the card comes to 90 + 24 + 300 = 414.
    return frame + 24 + int(std::clamp(lines, 1.0, 200.0)) * body.lineSpacing();
}

void WendlowFilesView::queueChanged()
{
    // Ids whose items have left the queue must go first, or refresh() would count them in the bar
    // and in the test for merging.
    m_selection.prune(m_queue.items());
    refresh();
}

void WendlowFilesView::toggle(const QUuid &id)
{
    m_selection.toggle(id, m_queue.items());
    refresh();
}

// Brings every control and the list in line with the queue, the selection and the models. It works
// from the current state alone, so it can be called after any change; code that changes the
// selection has to call it.
void WendlowFilesView::refresh()
{
    const QList<FileTranscriptionQueue::Item> &items = m_queue.items();
    qsizetype done = 0;
    qsizetype finished = 0;
    for (const auto &item : items) {
        // Two counts, as an item can be finished without being selectable. With one selectable and
        // two finished items, Select All and Clear Finished show, while Copy All and Save All stay
        // hidden.
        done += FileListLogic::isSelectable(item) ? 1 : 0;
        finished += item.isFinished() ? 1 : 0;
    }

    m_drop->modelWarning()->setVisible(!m_models.isDownloaded(SpeechModel::chosen()));
    m_header->setVisible(!items.isEmpty());
    m_selectAll->setVisible(done >= 1);
    m_copyAll->setVisible(done >= 2);
    m_saveAll->setVisible(done >= 2);
    m_stop->setVisible(m_queue.isWorking());
    m_clearFinished->setVisible(finished >= 1);

    m_bar->setVisible(!items.isEmpty() && !m_selection.isEmpty());
    m_count->setText(selectedCountText(m_selection.count()));
    m_barSelect->setText(m_selection.allSelected(items) ? QStringLiteral("Select None") : QStringLiteral("Select All"));
    m_merge->setEnabled(m_selection.count() >= 2);

    // Cards follow the items by id: a card stays (with its text selection) while its item does
    // and it is in view.
    m_shown = FileListLogic::displayOrder(items);
    // The keys are in the order of m_shown, so that a row number from the list finds the right
    // item. m_shown has to be renewed before setRows(), as the row functions read it.
    QList<QUuid> keys;
    keys.reserve(m_shown.size());
    // as_const keeps the loop from detaching the list, which would copy it if its data is shared.
    for (const auto &item : std::as_const(m_shown))
        keys.append(item.id);
    m_list->setRows(keys);
}

QList<TranscriptFile::Entry> WendlowFilesView::finishedEntries() const
{
    // All ids are passed without a filter; which items yield an entry is decided in
    // FileListLogic::entries, as it is for Save Selected.
    QSet<QUuid> every;
    for (const auto &item : m_queue.items())
        every.insert(item.id);
    return FileListLogic::entries(every, m_queue.items());
}

// MARK: Adding files

void WendlowFilesView::choose()
{
    FilePanel::Request request;
    request.kind = FilePanel::Request::Kind::openFiles;
    request.panel = PanelFolders::Panel::addFiles;
    request.title = QStringLiteral("Choose audio files");
    request.prompt = QStringLiteral("Transcribe");
    request.nameFilters = audioFilters();
    const QList<QUrl> chosen = FilePanel::run(window(), request);
    // A cancelled panel leaves both the message and the queue as they were.
    if (chosen.isEmpty())
        return;
    setMessage(QString());
    m_queue.add(chosen);
}

// A file goes to the queue without a message; any other outcome only shows its message. Drops that
// finish late also come through here while the page exists.
void WendlowFilesView::deliver(const AudioIntake::Outcome &outcome)
{
    if (outcome.value == AudioIntake::Outcome::file)
        m_queue.add({outcome.url});
    else
        setMessage(outcome.message);
}

void WendlowFilesView::receiveDrop(const QMimeData *data)
{
    setMessage(QString());
    // Data written to disk in the background arrives later; it is queued even when the page
    // has gone by then, and its problems are told only while the page is there. The files
    // delivered while the drop is read go to the queue together, as one hand-over.
    QPointer<WendlowFilesView> page(this);
    FileTranscriptionQueue *queue = &m_queue;
    // The optional holds a list while the drop is being read and nothing afterwards. It is shared
    // because the handler may be called after this method has returned.
    auto gathered = std::make_shared<std::optional<QList<QUrl>>>(QList<QUrl>());
    // The test is whether the optional holds a list, not whether the list has entries. If two
    // files come during reading and a third later, the first two are gathered and the third goes
    // through deliver(), or straight to the queue once the page is gone. Only the page is guarded,
    // so the queue must live until the last delivery.
    const auto handle = [page, queue, gathered](const AudioIntake::Outcome &outcome) {
        const bool file = outcome.value == AudioIntake::Outcome::file;
        if (file && *gathered)
            (*gathered)->append(outcome.url);
        else if (page)
            page->deliver(outcome);
        else if (file)
            queue->add({outcome.url});
    };
    // Takes the list out and leaves nothing behind, which switches the handler to direct delivery.
    // It may run only once for a drop, since value() throws when the optional is empty; each path
    // below calls it at most once.
    const auto queueGathered = [queue, gathered] { queue->add(std::exchange(*gathered, std::nullopt).value()); };
    // The folder is passed as a function, so none is made here unless read() asks for it. A true
    // result ends the work; otherwise the data's items are read below.
    if (DropPasteboard::read(data, [] { return ReceivedFiles::newFolder(); }, handle))
        return queueGathered();
    if (!data || data->formats().isEmpty()) {
        setMessage(AudioIntake::notAudioMessage());
        return;
    }
    QString folder;
    // Making the folder can throw, and that must not escape into the drop's signal handler.
    try {
        folder = ReceivedFiles::newFolder();
    } catch (const std::exception &) {
        setMessage(AudioIntake::couldNotGetMessage());
        return;
    }
    // These outcomes use the same handler, so files are gathered while problems show at once; of
    // several problems the last message stays.
    for (const AudioIntake::Outcome &outcome : AudioIntake::files(DropPasteboard::items(data), folder, false))
        handle(outcome);
    queueGathered();
}

// MARK: Saving

void WendlowFilesView::saveAll(const QList<TranscriptFile::Entry> &entries)
{
    FilePanel::Request request;
    request.kind = FilePanel::Request::Kind::openFolder;
    request.panel = PanelFolders::Panel::saveText;
    request.title = QStringLiteral("Save the texts in a folder");
    request.prompt = QStringLiteral("Save Here");
    const QList<QUrl> chosen = FilePanel::run(window(), request);
    // Cancelling writes nothing and keeps the present message. The entries were collected before
    // the panel opened, so they stay the same whatever the queue does meanwhile.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const QUrl folder = chosen.first();
    qsizetype written = 0;
    for (const TranscriptFile::Entry &entry : entries) {
        const QString name = TranscriptFile::suggestedName(QUrl::fromLocalFile(entry.name));
        // An empty URL means this text was not written. The loop goes on with the rest, and the
        // difference shows in the message.
        if (!TranscriptFile::writeNew(entry.text, folder, name).isEmpty())
            ++written;
    }
    // Only the last part of the path is shown: /home/me/Texts gives "Texts".
    const QString folderName = QDir(folder.toLocalFile()).dirName();
    setMessage(written == entries.size() ? savedAllText(entries.size(), folderName)
                                         : savedSomeText(written, entries.size()));
}

void WendlowFilesView::copyMerged()
{
    PlainClipboard::put(FileListLogic::mergedText(m_selection.ids(), m_queue.items()));
    setMessage(copiedMergedText(m_selection.count()));
}

void WendlowFilesView::saveMerged()
{
    // The ids are copied before the panel opens, so the proposed name and the saved text come from
    // the same selection even if it changes meanwhile.
    const QSet<QUuid> ids = m_selection.ids();
    const QList<QUrl> chosen = FilePanel::run(
        window(),
        TextSaving::saveRequest(QStringLiteral("Save the merged text"), FileListLogic::mergedFileName(ids, m_queue.items())));
    if (chosen.isEmpty())
        return;
    const QUrl written = TextSaving::saveAs(FileListLogic::mergedText(ids, m_queue.items()), chosen.first());
    // The name comes from the file written, which can differ from the chosen one by an extension
    // or a number.
    setMessage(written.isEmpty() ? FileResultCard::saveFailedText() : FileResultCard::savedText(written.fileName()));
}

// MARK: Wording

QString WendlowFilesView::copiedAllText(qsizetype count)
{
    // One wording is enough, as refresh() shows Copy All only from two texts on.
    return QStringLiteral("Copied all ") + QString::number(count) + QStringLiteral(" texts.");
}

QString WendlowFilesView::copiedSelectedText(qsizetype count)
{
    return count == 1 ? QStringLiteral("Copied 1 text.")
                      : QStringLiteral("Copied ") + QString::number(count) + QStringLiteral(" texts.");
}

QString WendlowFilesView::copiedMergedText(qsizetype count)
{
    // Merging is enabled only from two selected files, so there is no singular.
    return QStringLiteral("Copied the merged text of ") + QString::number(count) + QStringLiteral(" files, oldest first.");
}

QString WendlowFilesView::clearedText(qsizetype count)
{
    return count == 1 ? QStringLiteral("Cleared 1 file.")
                      : QStringLiteral("Cleared ") + QString::number(count) + QStringLiteral(" files.");
}

QString WendlowFilesView::savedAllText(qsizetype count, const QString &folder)
{
    return QStringLiteral("Saved ") + QString::number(count) + QStringLiteral(" text files in ") + folder
        + QLatin1Char('.');
}

QString WendlowFilesView::savedSomeText(qsizetype written, qsizetype count)
{
    // Also used when nothing could be written: "Saved 0 of 2" and so on.
    return QStringLiteral("Saved ") + QString::number(written) + QStringLiteral(" of ") + QString::number(count)
        + QStringLiteral(". The others couldn’t be written there.");
}

QString WendlowFilesView::selectedCountText(qsizetype count)
{
    // refresh() sets this at zero too, but the bar is hidden then.
    return QString::number(count) + QStringLiteral(" selected");
}
