/*
 * Builds the header controls, the record list and the empty state, and ties them to a HistoryModel
 * that it creates and owns. Input goes from a control to a model call or to the copy and delete
 * methods here; the model's changed signal comes back into refresh, which sets the controls from
 * the model and gives the list its row keys. Rows are built by a callback that finds its record by
 * row number in the model's entries, so keys and entries must stand in the same order. refresh
 * uses the widgets without null checks, so the constructor makes them before it connects or calls
 * it.
 */
#include "Pages/WendlowHistoryView.h"

#include "Pages/GlyphLabel.h"
#include "Pages/HistoryModel.h"
#include "Pages/HistoryPeriod.h"
#include "Pages/HistoryRow.h"
#include "Pages/LazyList.h"
#include "Pages/SearchBox.h"
#include "Services/AppActions.h"
#include "Services/HistoryStore.h"
#include "Session/RecordRetry.h"
#include "SpeechKit/ModelLibrary.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Surfaces/Brand.h"
#include "Surfaces/Confirmation.h"
#include "Surfaces/PlainClipboard.h"
#include "Surfaces/SegmentedControl.h"
#include "Surfaces/TextTone.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The format is fixed to plain text because QLabel would otherwise guess, and could read a text
// with angle brackets as markup.
QLabel *wrappingLabel(QWidget *parent, QPalette::ColorRole role = QPalette::PlaceholderText)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Brand::Font::callout());
    label->setForegroundRole(role);
    return label;
}

} // namespace

WendlowHistoryView::WendlowHistoryView(ModelContext &context, RecordRetry &retries, QWidget *parent)
    : QWidget(parent)
    , m_retries(retries)
    , m_model(new HistoryModel(context, this))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(makeHeader());

    m_body = new QStackedWidget(this);
    m_empty = makeEmptyState();
    // The empty state goes in first and the list's frame second: refresh picks the list by index
    // 1, so a page added between them would break that.
    m_body->addWidget(m_empty);
    m_list = new LazyList(
        [this](int row, QWidget *kept) -> QWidget * {
            Dictation *record = m_model->entries().at(row);
            // This callback returns nothing but HistoryRow, which the static cast here and the one
            // in rowFor rely on. A kept widget is refilled with the row's record instead of being
            // replaced.
            if (auto *existing = static_cast<HistoryRow *>(kept)) {
                existing->setRecord(*record);
                return existing;
            }
            return new HistoryRow(*record, *m_model, m_retries);
        },
        [this](int row, int width) { return estimateRowHeight(row, width); }, this);
    // The frame only puts margins around the list. It has none at the top, where the header
    // already ends with 12 of its own.
    auto *listFrame = new QWidget(this);
    auto *listLayout = new QVBoxLayout(listFrame);
    listLayout->setContentsMargins(12, 0, 12, 12);
    listLayout->addWidget(m_list);
    m_body->addWidget(listFrame);
    page->addWidget(m_body, 1);

    connect(m_model, &HistoryModel::changed, this, &WendlowHistoryView::refresh);
    // A change in the retries goes straight to the list; the header controls show nothing that
    // depends on it.
    connect(&m_retries, &RecordRetry::changed, m_list, &LazyList::refresh);
    // With no AppActions the page still works, and the banner's button remains as the way to undo.
    // An undo request that comes while no deletion is pending is ignored.
    if (AppActions *actions = AppActions::current()) {
        connect(actions, &AppActions::undoRequested, this, [this] {
            if (m_model->pendingDeletion())
                m_model->undoDelete();
        });
    }
    // No signal has come yet, so the first state is read by hand. Both calls are needed, as
    // refresh leaves the history-off note alone.
    readKeepHistory();
    refresh();
}

WendlowHistoryView::~WendlowHistoryView() = default;

// Stacks the search row, the action row and three notes: the memory warning, the undo banner and
// the history-off note. The notes are shown or hidden later, the first two by refresh and the last
// by readKeepHistory; a hidden one takes no room in the layout. m_model must exist before this
// runs, because the controls are connected to it here.
QWidget *WendlowHistoryView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(24, 12, 24, 12);
    column->setSpacing(10);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_search = new SearchBox(HistoryModel::searchPlaceholder(), header);
    searchRow->addWidget(m_search, 1);
    QStringList periods;
    // A segment's index is cast back to HistoryPeriod::Value when one is chosen, so allCases must
    // list the periods in the order of their enum values, starting at 0.
    for (const HistoryPeriod period : HistoryPeriod::allCases())
        periods.append(period.rawValue());
    m_period = new SegmentedControl(periods, QStringLiteral("When"), header);
    // 250 wide, or as wide as the segments need for their texts whole.
    m_period->setFixedWidth(std::max(250, m_period->minimumSizeHint().width()));
    m_period->setCurrent(int(HistoryPeriod::all));
    // The switch's segments grow to the height of the row, which is the search field's.
    for (int i = 0; QAbstractButton *segment = m_period->segment(i); ++i)
        segment->setSizePolicy(segment->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    searchRow->addWidget(m_period);
    column->addLayout(searchRow);
    connect(m_search, &SearchBox::textChanged, m_model, &HistoryModel::setSearch);
    connect(m_period, &SegmentedControl::chosen, m_model,
            [this](int index) { m_model->setPeriod(HistoryPeriod::Value(index)); });

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_summary = wrappingLabel(header);
    actions->addWidget(m_summary, 1);
    // Made without a text, since refresh writes the one that fits the picks. The six buttons share
    // one row, but the first four show only while selecting and the last two only while not.
    m_selectAll = new QPushButton(header);
    m_copySelected = new QPushButton(QStringLiteral("Copy Selected"), header);
    m_deleteSelected = new QPushButton(QStringLiteral("Delete Selected"), header);
    m_done = new QPushButton(QStringLiteral("Done"), header);
    m_select = new QPushButton(QStringLiteral("Select…"), header);
    m_select->setToolTip(HistoryModel::selectToolTip());
    m_deleteAll = new QPushButton(QStringLiteral("Delete All…"), header);
    for (QPushButton *button : {m_selectAll, m_copySelected, m_deleteSelected, m_done, m_select, m_deleteAll})
        actions->addWidget(button);
    for (QPushButton *destructive : {m_deleteSelected, m_deleteAll}) {
        // Red only while it can be pressed: a disabled button keeps the palette's grey.
        TextTone::apply(destructive, TextTone::Danger);
    }
    column->addLayout(actions);
    connect(m_selectAll, &QPushButton::clicked, m_model, &HistoryModel::toggleAllPicks);
    connect(m_copySelected, &QPushButton::clicked, this, &WendlowHistoryView::copySelected);
    connect(m_deleteSelected, &QPushButton::clicked, this, &WendlowHistoryView::deleteSelected);
    connect(m_done, &QPushButton::clicked, m_model, [this] { m_model->setSelecting(false); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works while the focus is on this page or a child of it; the default context would
    // claim the key for the whole window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, m_model, [this] {
        if (m_model->isSelecting())
            m_model->setSelecting(false);
    });
    connect(m_select, &QPushButton::clicked, m_model, [this] { m_model->setSelecting(true); });
    connect(m_deleteAll, &QPushButton::clicked, this, &WendlowHistoryView::deleteAll);

    m_temporary = wrappingLabel(header, QPalette::WindowText);
    TextTone::apply(m_temporary, TextTone::Warning);
    m_temporary->setText(HistoryModel::temporaryWarning(ModelLibrary::supportAddress(), HistoryStore::why()));
    column->addWidget(m_temporary);

    m_banner = new QWidget(header);
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(0, 0, 0, 0);
    banner->setSpacing(8);
    m_bannerLabel = wrappingLabel(m_banner);
    // The banner stays on one line so that Undo sits right after its text; the stretch behind the
    // button takes the rest of the width.
    m_bannerLabel->setWordWrap(false);
    banner->addWidget(m_bannerLabel);
    m_undo = new QPushButton(QStringLiteral("Undo"), m_banner);
    m_undo->setToolTip(QStringLiteral("Undo (Ctrl+Z)"));
    banner->addWidget(m_undo);
    banner->addStretch(1);
    connect(m_undo, &QPushButton::clicked, m_model, &HistoryModel::undoDelete);
    column->addWidget(m_banner);

    m_off = wrappingLabel(header);
    m_off->setText(HistoryModel::historyOffNote());
    column->addWidget(m_off);
    return header;
}

// The stretches above and below keep the symbol and message in the middle of the height. The
// message has no text until refresh writes it.
QWidget *WendlowHistoryView::makeEmptyState()
{
    auto *empty = new QWidget(this);
    auto *column = new QVBoxLayout(empty);
    column->setSpacing(8);
    column->addStretch(1);
    auto *symbol = new GlyphLabel(QStringLiteral("clock.arrow.circlepath"), QPalette::PlaceholderText, 36, empty);
    symbol->setOpacity(0.6); // a fainter level than the message under it
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_emptyMessage = new QLabel(empty);
    m_emptyMessage->setTextFormat(Qt::PlainText);
    TextTone::apply(m_emptyMessage, TextTone::Secondary);
    m_emptyMessage->setAlignment(Qt::AlignHCenter);
    m_emptyMessage->setWordWrap(true);
    m_emptyMessage->setFont(Brand::Font::body());
    column->addWidget(m_emptyMessage);
    column->addStretch(1);
    return empty;
}

bool WendlowHistoryView::showsEmptyState() const
{
    return m_body->currentWidget() == m_empty;
}

// Looks the row up by the record's id, the same key that refresh passes to setRows.
HistoryRow *WendlowHistoryView::rowFor(const QUuid &id) const
{
    return static_cast<HistoryRow *>(m_list->widgetFor(id));
}

// Divides the estimated length of the text by the width left for it. For example, with width 600,
// no selecting, 200 characters of average width 7, a caption spacing of 15 and a body spacing of
// 18: 600 - 166 leaves 434, 1400 / 434 rounds up to 4 lines, and the height is 12 + (15 + 4 + 72)
// = 103.
int WendlowHistoryView::estimateRowHeight(int row, int width) const
{
    // Measured heights replace these as rows come into view; a close guess keeps the scroll bar
    // steady. Caption line, spacing, body lines (at most four), row padding.
    static const QFontMetrics body(Brand::Font::body());
    static const QFontMetrics caption(Brand::Font::caption());
    const Dictation *record = m_model->entries().at(row);
    // A record with little or no text is measured as if it held half the length of the failed
    // message.
    const qsizetype characters = std::max(record->text().size(), HistoryModel::failedBody().size() / 2);
    // The floor of 80 keeps the divisor below positive: a width of 100 would otherwise give -66.
    // Selecting takes another 32 from the text.
    const int textWidth = std::max(80, width - 24 - 12 - 130 - (m_model->isSelecting() ? 32 : 0));
    const int lines = std::clamp(int(std::ceil(double(characters) * body.averageCharWidth() / textWidth)), 1, 4);
    return 12 + std::max(caption.lineSpacing() + 4 + lines * body.lineSpacing(), 30);
}

void WendlowHistoryView::refresh()
{
    HistoryModel &model = *m_model;
    const QList<Dictation *> &entries = model.entries();
    const bool selecting = model.isSelecting();
    const bool anyPicked = !model.pickedEntries().isEmpty();

    m_summary->setText(model.summary());
    m_selectAll->setVisible(selecting);
    m_selectAll->setText(HistoryModel::selectAllTitle(model.allEntriesPicked()));
    m_copySelected->setVisible(selecting);
    m_copySelected->setEnabled(anyPicked);
    m_deleteSelected->setVisible(selecting);
    m_deleteSelected->setEnabled(anyPicked);
    m_done->setVisible(selecting);
    m_select->setVisible(!selecting);
    m_select->setEnabled(!entries.isEmpty());
    m_deleteAll->setVisible(!selecting);
    // This goes by all() and not by the listed entries, so a search without hits disables Select
    // but need not disable Delete All.
    m_deleteAll->setEnabled(!model.all().isEmpty());

    m_temporary->setVisible(HistoryStore::isTemporary());
    PendingDeletion *pending = model.pendingDeletion();
    m_banner->setVisible(pending != nullptr);
    // Without a pending deletion the old text can stay, as the banner is hidden by then.
    if (pending)
        m_bannerLabel->setText(HistoryModel::deletedBannerText(pending->snapshot().fields.date));

    if (entries.isEmpty()) {
        m_emptyMessage->setText(model.emptyMessage());
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentIndex(1);
    }
    QList<QUuid> keys;
    keys.reserve(entries.size());
    for (const Dictation *record : entries)
        keys.append(record->id());
    // Called for an empty list too, so that no old rows remain behind the empty state.
    m_list->setRows(keys);
}

void WendlowHistoryView::readKeepHistory()
{
    m_off->setVisible(KeepHistory::current() == KeepHistory::off);
}

// No signal for the keep-history setting is connected here, so it is read again each time the page
// is shown.
void WendlowHistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    readKeepHistory();
}

void WendlowHistoryView::copySelected()
{
    PlainClipboard::put(m_model->copySelectedText());
}

void WendlowHistoryView::deleteSelected()
{
    // The button is disabled while nothing is picked, but this method is public and can be called
    // without it; with no picks it returns before asking.
    const qsizetype count = m_model->pickedEntries().size();
    if (count == 0)
        return;
    if (!Confirmation::ask(this, {HistoryModel::deleteSelectedTitle(count), HistoryModel::cannotBeUndoneText(),
                                  QStringLiteral("Delete")}))
        return;
    m_model->deleteSelected();
}

// Does not check for an empty history itself; the button's enabled state, set in refresh, covers
// that. A refused confirmation leaves the model untouched.
void WendlowHistoryView::deleteAll()
{
    if (!Confirmation::ask(this, {HistoryModel::deleteAllTitle(), HistoryModel::cannotBeUndoneText(),
                                  QStringLiteral("Delete All")}))
        return;
    m_model->deleteAll();
}
