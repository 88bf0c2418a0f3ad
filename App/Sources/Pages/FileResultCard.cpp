/*
 * Shows one queued file as a card and offers the actions that suit its state. setItem() brings in
 * a new copy of the item, and showState() derives from it which buttons are visible and whether
 * the waiting, progress, text or failure part is shown. While the file is read or transcribed, a
 * timer keeps the elapsed time current. Clicks go to the queue, the clipboard, a save panel or the
 * two callbacks. They do not change the item or the selection held here, so their outcome appears
 * once the owner calls setItem().
 */
#include "Pages/FileResultCard.h"

#include "Pages/GlyphLabel.h"
#include "Pages/PageChrome.h"
#include "Pages/TextSaving.h"
#include "SpeechKit/TranscriptFile.h"
#include "Surfaces/Brand.h"
#include "Surfaces/ElidedLabel.h"
#include "Surfaces/PlainClipboard.h"
#include "Surfaces/ProgressBar.h"
#include "Surfaces/TextTone.h"
#include "Utils/Clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A row of a symbol and a wrapping plain text, in the secondary colour or in a warning colour.
QWidget *symbolRow(const QString &symbol, std::optional<QColor> warning, QLabel **text, QWidget *parent)
{
    // The label is handed back through the text argument but belongs to the row, so the caller may
    // set its words and must not delete it.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    *text = new QLabel(row);
    (*text)->setTextFormat(Qt::PlainText);
    (*text)->setWordWrap(true);
    // The colour given tints only the symbol. The words get their colour from the matching text
    // tone.
    if (warning) {
        layout->addWidget(new GlyphLabel(symbol, *warning, 16, row), 0, Qt::AlignTop);
        TextTone::apply(*text, TextTone::Warning);
    } else {
        layout->addWidget(new GlyphLabel(symbol, QPalette::PlaceholderText, 16, row), 0, Qt::AlignTop);
        TextTone::apply(*text, TextTone::Secondary);
    }
    layout->addWidget(*text, 1);
    return row;
}

// The finished text on a faint rounded fill.
class TextPanel : public QLabel
{
public:
    explicit TextPanel(QWidget *parent)
        : QLabel(parent)
    {
        // As plain text, angle brackets in a transcript appear as they are instead of being taken
        // for markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFont(Brand::Font::body());
        setContentsMargins(12, 12, 12, 12);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setCursor(Qt::IBeamCursor);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The fill has to come first, because QLabel then draws the words on top of it.
        PageChrome::fillRounded(this, 8, PageChrome::faint(this, 0.5));
        QLabel::paintEvent(event);
    }
};

} // namespace

// The queue is used for as long as the card exists and has to outlive it. toggleSelected may be
// empty, but note is called without a check after copying and saving, so it must hold a function.
FileResultCard::FileResultCard(const Item &item, FileTranscriptionQueue &queue, bool isSelected,
                               std::function<void()> toggleSelected, std::function<void(const QString &)> note,
                               QWidget *parent)
    : QFrame(parent)
    , m_item(item)
    , m_queue(queue)
    , m_selected(isSelected)
    , m_toggle(std::move(toggleSelected))
    , m_note(std::move(note))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_check = new RoundCheck(this);
    // A changed selection comes back through setItem(), which brings the tick and the border up to
    // date together.
    connect(m_check, &RoundCheck::clicked, this, [this] {
        // The page decides; until it does, the box shows what the selection holds.
        m_check->setChecked(m_selected);
        if (m_toggle)
            m_toggle();
    });
    header->addWidget(m_check);
    header->addWidget(new GlyphLabel(QStringLiteral("waveform"), QPalette::Link, 16, this));
    m_name = new ElidedLabel(this);
    m_name->setFont(Brand::Font::bodySemibold());
    header->addWidget(m_name, 1);

    m_copy = new QPushButton(QStringLiteral("Copy"), this);
    m_save = new QPushButton(QStringLiteral("Save as .txt…"), this);
    m_tryAgain = new QPushButton(QStringLiteral("Try Again"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_remove = new SymbolButton(QStringLiteral("xmark"), this);
    m_remove->setToolTip(QStringLiteral("Remove this file from the list"));
    for (QWidget *button : {static_cast<QWidget *>(m_copy), static_cast<QWidget *>(m_save),
                            static_cast<QWidget *>(m_tryAgain), static_cast<QWidget *>(m_cancel),
                            static_cast<QWidget *>(m_remove)})
        header->addWidget(button);
    column->addLayout(header);

    // These handlers read m_item when the click comes, not when they are connected, so they act on
    // the item last given to setItem().
    connect(m_copy, &QPushButton::clicked, this, [this] {
        PlainClipboard::put(m_item.state.text);
        m_note(copiedText(name(m_item)));
    });
    connect(m_save, &QPushButton::clicked, this, &FileResultCard::save);
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_queue.retry(m_item.id); });
    // Cancel and Remove make the same call on the queue. They differ in when they show: Cancel
    // while the file is unfinished, Remove once it is done or has failed.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_queue.remove(m_item.id); });
    connect(m_remove, &QToolButton::clicked, this, [this] { m_queue.remove(m_item.id); });

    QLabel *waitingText = nullptr;
    m_waiting = symbolRow(QStringLiteral("clock"), std::nullopt, &waitingText, this);
    waitingText->setText(QStringLiteral("Waiting for its turn"));
    column->addWidget(m_waiting);

    m_progress = new QWidget(this);
    auto *progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(10);
    m_spinner = new ProgressBar(m_progress);
    m_spinner->setRange(0, 0);
    m_spinner->setFixedWidth(48);
    progress->addWidget(m_spinner);
    m_status = new QLabel(m_progress);
    m_status->setTextFormat(Qt::PlainText);
    TextTone::apply(m_status, TextTone::Secondary);
    progress->addWidget(m_status, 1);
    column->addWidget(m_progress);

    m_text = new TextPanel(this);
    column->addWidget(m_text);

    m_failure = symbolRow(QStringLiteral("exclamationmark.triangle"), Brand::warning(), &m_failureText, this);
    column->addWidget(m_failure);

    // The timer is only set up here. showState() starts it when there is work to time, and the
    // call below gives the card its first contents, so it has to come after all the widgets exist.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &FileResultCard::refreshProgress);
    showState();
}

// An unchanged item leaves the card alone. The selection is compared too, because it is kept apart
// from the item and can change while the item stays the same.
void FileResultCard::setItem(const Item &item, bool isSelected)
{
    if (item == m_item && isSelected == m_selected)
        return;
    m_item = item;
    m_selected = isSelected;
    showState();
}

QString FileResultCard::name(const Item &item)
{
    const QString last = item.url.fileName();
    // A folder dropped with a trailing slash still shows its own name.
    return last.isEmpty() ? item.url.adjusted(QUrl::StripTrailingSlash).fileName() : last;
}

// Sets each part that depends on the state on every call, so it does not matter what was shown
// before. Going from failed to waiting, for example, hides the message and Remove and brings up
// the clock row and Cancel. The state's text is the transcript when done and the failure message
// when failed, so it is read only in those two cases.
void FileResultCard::showState()
{
    using State = FileTranscriptionQueue::State;
    const State::Case state = m_item.state.value;
    const bool done = state == State::done;
    const bool unfinished = state == State::waiting || state == State::reading || state == State::transcribing;
    const QString fileName = name(m_item);

    m_check->setChecked(m_selected);
    m_check->setEnabled(done);
    m_check->setToolTip(checkBoxToolTip(done));
    m_check->setAccessibleName(QStringLiteral("Select ") + fileName);
    m_name->setText(fileName);
    m_remove->setAccessibleName(QStringLiteral("Remove ") + fileName);

    m_copy->setVisible(done);
    m_save->setVisible(done);
    // The queue decides whether a file can be tried again. The other buttons follow from the state
    // alone.
    m_tryAgain->setVisible(FileTranscriptionQueue::canRetry(m_item));
    m_remove->setVisible(done || state == State::failed);
    m_cancel->setVisible(unfinished);

    m_waiting->setVisible(state == State::waiting);
    const bool working = state == State::reading || state == State::transcribing;
    m_progress->setVisible(working);
    m_text->setVisible(done);
    if (done)
        m_text->setText(m_item.state.text);
    m_failure->setVisible(state == State::failed);
    if (state == State::failed)
        m_failureText->setText(m_item.state.text);

    // The first tick comes a whole interval after the start, so the line is filled in at once. A
    // running timer is not started again, since that would begin its interval anew, and frequent
    // updates could keep holding back the tick.
    if (working) {
        refreshProgress();
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
    // paintEvent() draws the border from m_selected, so a changed selection needs a repaint of the
    // card itself.
    update();
}

void FileResultCard::refreshProgress()
{
    // The time is worked out from the start time on each call instead of being counted up, so a
    // late or missed tick does not make it drift.
    m_status->setText(progressText(statusText(m_item), elapsedSeconds(m_item.startedAt, Clock::now())));
}

void FileResultCard::save()
{
    const QList<QUrl> chosen = FilePanel::run(
        window(), TextSaving::saveRequest(QStringLiteral("Save the text"), TranscriptFile::suggestedName(m_item.url)));
    // With no file chosen there is nothing to report, so the card stays silent.
    if (chosen.isEmpty())
        return;
    // An empty result means the text was not written. Otherwise the note names the file that
    // saveAs() reports, not the one picked in the panel.
    const QUrl written = TextSaving::saveAs(m_item.state.text, chosen.first());
    m_note(written.isEmpty() ? saveFailedText() : savedText(written.fileName()));
}

void FileResultCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor border = PageChrome::faint(this, 1);
    // The pen paints half its width to each side of the path, so the path is drawn in by that
    // half: 1 for the selected border, 0.5 for the plain one. The width is a qreal because an
    // integer 1 / 2 would give 0 and cut off the outer half of the line.
    const qreal width = m_selected ? 2 : 1;
    QPen pen(m_selected ? palette().color(QPalette::Link) : border, width);
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 16, 16);
}

// MARK: Wording

QString FileResultCard::length(double seconds)
{
    // Rounding comes before the comparison, so 59.6 becomes 60 and reads "1 min 0 s", not "60 s".
    // Minutes are not turned into hours: 3725 gives "62 min 5 s".
    const qint64 whole = qint64(std::round(seconds));
    if (whole < 60)
        return QString::number(whole) + QStringLiteral(" s");
    return QString::number(whole / 60) + QStringLiteral(" min ") + QString::number(whole % 60) + QStringLiteral(" s");
}

// Gives whole seconds, rounded down, so 2999 ms count as 2. A file without a start time gives 0,
// and so does a start that lies after now, as when the clock was set back.
qint64 FileResultCard::elapsedSeconds(const std::optional<QDateTime> &startedAt, const QDateTime &now)
{
    if (!startedAt)
        return 0;
    return qMax<qint64>(0, startedAt->msecsTo(now) / 1000);
}

// Anything but reading is worded as writing. That holds because refreshProgress() is called only
// for a file being read or transcribed, and the timer is stopped in the other states. With a known
// length of 125 seconds it reads "Writing it down (2 min 5 s of audio)…".
QString FileResultCard::statusText(const Item &item)
{
    if (item.state.value == FileTranscriptionQueue::State::reading)
        return QStringLiteral("Reading the file…");
    if (item.audioSeconds)
        return QStringLiteral("Writing it down (") + length(*item.audioSeconds) + QStringLiteral(" of audio)…");
    return QStringLiteral("Writing it down…");
}

// The seconds follow the status after a space, as in "Reading the file… 3 s".
QString FileResultCard::progressText(const QString &status, qint64 seconds)
{
    return status + QLatin1Char(' ') + QString::number(seconds) + QStringLiteral(" s");
}

QString FileResultCard::copiedText(const QString &name)
{
    return QStringLiteral("Copied the text of ") + name + QLatin1Char('.');
}

QString FileResultCard::savedText(const QString &name)
{
    return QStringLiteral("Saved ") + name + QLatin1Char('.');
}

QString FileResultCard::saveFailedText()
{
    return QStringLiteral("Couldn’t save the file there. Try a different folder.");
}

QString FileResultCard::checkBoxToolTip(bool done)
{
    return done ? QStringLiteral("Select this file") : QStringLiteral("Available once the text is ready");
}
