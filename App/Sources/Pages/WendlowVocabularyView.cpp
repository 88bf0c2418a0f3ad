/*
 * Builds the page where a user edits two stored lists, phrase replacements and hint words, each
 * with an entry row, a message line and a scrolling list. Buttons and Return hand the typed text
 * to Vocabulary, whose answer is either a refusal to show or nothing, meaning accepted. The lists
 * are not touched by those actions: the context's signals post one rebuild, which fetches, sorts
 * and hands record ids to the lazy lists, and these ask for row widgets by index. A pointer to the
 * record being changed switches each entry row between adding and saving, so refreshButtons has to
 * run after it changes.
 */
#include "Pages/WendlowVocabularyView.h"

#include "CleanupKit/Cleanup.h"
#include "Pages/EntryRowLayout.h"
#include "Pages/GlyphLabel.h"
#include "Pages/LazyList.h"
#include "Pages/PageChrome.h"
#include "Pages/VocabularyRow.h"
#include "Store/Defaults.h"
#include "Store/ExactFix.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/StoreEntity.h"
#include "Store/Vocabulary.h"
#include "Surfaces/Brand.h"
#include "Surfaces/CardBackground.h"
#include "Surfaces/HelpLink.h"
#include "Surfaces/MainPages.h"
#include "Surfaces/PlainToolTip.h"
#include "Surfaces/TextTone.h"
#include "Utils/Blanks.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

// Plain text format keeps a "<" or "&" in a message or sentence from being read as markup.
QLabel *textLabel(const QString &text, QWidget *parent, bool secondary = true)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (secondary)
        TextTone::apply(label, TextTone::Secondary);
    return label;
}

// A fixed text whose "*spans*" show in italics; the text is escaped first.
QLabel *italicLabel(const QString &text, QWidget *parent)
{
    // Escaping has to come before the tags go in, or the tags themselves would be escaped and
    // shown as text. It adds no stars, so the pairs stay as written.
    QString html = text.toHtmlEscaped();
    qsizetype open = -1;
    for (qsizetype i = 0; i < html.size(); ++i) {
        if (html.at(i) != QLatin1Char('*'))
            continue;
        if (open < 0) {
            open = i;
            continue;
        }
        // The later star is replaced first, because a replacement at `open` would shift it. A star
        // without a partner is never replaced and stays in the visible text.
        html.replace(i, 1, QStringLiteral("</i>"));
        html.replace(open, 1, QStringLiteral("<i>"));
        // The two tags add 3 and 2 characters, so this puts i on the last character of "</i>". In
        // "a *b* c" the stars are at 2 and 4; the result is "a <i>b</i> c" and i becomes 9, the
        // closing ">", from where the loop steps on.
        i += 5;
        open = -1;
    }
    auto *label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    TextTone::apply(label, TextTone::Secondary);
    label->setFont(Brand::Font::callout());
    QString plain = text;
    // The accessible name is made from the unescaped text, so a screen reader meets neither tags,
    // entities nor stars.
    label->setAccessibleName(plain.remove(QLatin1Char('*')));
    return label;
}


// A titled group of the page: a header with its help button, the rows on a card, a footer.
QWidget *section(const QString &title, const QString &anchor, const QString &topic, QWidget *rows,
                 const QString &footer, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Without a title there is no header row, and so no help button either: anchor and topic are
    // then unused, and the explainer passes them empty.
    if (!title.isEmpty()) {
        auto *header = new QHBoxLayout;
        header->setSpacing(5);
        auto *heading = new QLabel(title, box);
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(Brand::Font::bodySemibold());
        header->addWidget(heading);
        header->addWidget(new HelpLink(anchor, topic, box));
        header->addStretch(1);
        column->addLayout(header);
    }
    auto *card = new CardBackground(rows, CardBackground::Look::plain(), box);
    // An empty alignment makes the layout stretch the rows over their whole cell instead of
    // placing them at their preferred size.
    card->layout()->setAlignment(rows, Qt::Alignment());
    column->addWidget(card);
    if (!footer.isEmpty()) {
        QLabel *note = textLabel(footer, box);
        note->setFont(Brand::Font::callout());
        column->addWidget(note);
    }
    return box;
}

// Names as a file manager orders them. The C locale of a bare environment sorts by code point
// and ignores numbers: there the page collates in English, the order people expect.
QCollator nameCollator()
{
    const QLocale locale =
        QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
    QCollator collator(locale);
    // With numeric mode "Unit 9" comes before "Unit 10"; character by character the "1" would put
    // "Unit 10" first.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Sorts records by the text that `key` returns. It orders a list of positions rather than the
// records, so each position finds both its sort key and its record: for Zoe, adam, Bea the
// positions 0, 1, 2 become 1, 2, 0, which reads back as adam, Bea, Zoe. The pointers are only
// rearranged; an empty list gives an empty list.
template <typename T>
QList<T *> sortedBy(QList<T *> records, QString (T::*key)() const)
{
    // Each text is turned into its sort key once: thousands of entries sort in milliseconds.
    const QCollator collator = nameCollator();
    // Keys are appended one at a time because QCollatorSortKey has no default constructor, so the
    // list cannot be sized in advance and filled later. keys[i] must belong to records[i].
    QList<QCollatorSortKey> keys;
    keys.reserve(records.size());
    for (const T *record : std::as_const(records))
        keys.append(collator.sortKey((record->*key)()));
    QList<qsizetype> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    // Stability matters as case is ignored: "jon" and "Jon" can compare equal, and then keep the
    // order they came in.
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });
    QList<T *> sorted;
    sorted.reserve(records.size());
    for (const qsizetype index : std::as_const(order))
        sorted.append(records[index]);
    return sorted;
}

// The placeholder goes away once something is typed, so the field also carries a lasting name for
// screen readers.
QLineEdit *entryField(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(name);
    return field;
}

// Return in the field presses the button, only while it is enabled.
void pressOnReturn(QLineEdit *field, QPushButton *button)
{
    // The button is the connection's context object, so the connection ends with it and the
    // captured pointer is not used afterwards.
    QObject::connect(field, &QLineEdit::returnPressed, button, [button] {
        if (button->isEnabled())
            button->click();
    });
}

// Under an entry row: the message line (why an entry was refused, behind a warning mark), the
// sentence for an empty list, and the list.
void addListPart(QVBoxLayout *column, QWidget *rows, const QString &emptyText, QLabel **message, QLabel **none,
                 LazyList *list)
{
    // The mark and the message share this widget so that they appear and vanish together. The
    // setters for the messages reach it through the label's parentWidget(), so the label must stay
    // its direct child.
    auto *line = new QWidget(rows);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new GlyphLabel(QStringLiteral("exclamationmark.triangle"), Brand::warning(), 14, line), 0,
                      Qt::AlignTop);
    *message = textLabel(QString(), line);
    layout->addWidget(*message, 1);
    line->hide();
    column->addWidget(line);
    *none = textLabel(emptyText, rows);
    column->addWidget(*none);
    // The lists are created with the page as parent, before their card exists, and move into the
    // card here. Their height is fixed because fitList sets it from the number of rows.
    list->setParent(rows);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(list);
}

QList<VocabularyRow *> rowsInView(const LazyList *list)
{
    QList<VocabularyRow *> rows;
    // The cast holds because the row makers of both lists, fixRow and termRow, create nothing but
    // VocabularyRow.
    for (const QUuid &id : list->rowsInView())
        rows.append(static_cast<VocabularyRow *>(list->widgetFor(id)));
    return rows;
}

// Text that trims to nothing counts as not entered, so blanks alone do not enable a button.
bool isEntered(const QLineEdit *field)
{
    return !Blanks::trimmed(field->text()).isEmpty();
}

} // namespace

// The row heights are measured once on temporary rows with sample texts, one with two texts for
// fixes and one with a single text for terms. Each list then reports that same height for every
// row, and fitList multiplies by it, so a row whose height depended on its content would break
// both.
WendlowVocabularyView::WendlowVocabularyView(ModelContext &context, Cleanup &cleanup, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_cleanup(cleanup)
    , m_fixRowHeight(VocabularyRow(QStringLiteral("Wendlow"), QStringLiteral("Wendlow")).sizeHint().height())
    , m_termRowHeight(VocabularyRow(QStringLiteral("Wendlow"), QString()).sizeHint().height())
{
    // Both lists must exist before makeFixes and makeTerms, which place them in their cards. The
    // makers are given a row to reuse in `kept`, or null when a new one is needed.
    m_fixList = new LazyList([this](int row, QWidget *kept) { return fixRow(row, kept); },
                             [this](int, int) { return m_fixRowHeight; }, this);
    m_termList = new LazyList([this](int row, QWidget *kept) { return termRow(row, kept); },
                              [this](int, int) { return m_termRowHeight; }, this);
    QWidget *content = PageChrome::scrolling(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(20);
    column->addWidget(makeExplainer());
    column->addWidget(makeFixes());
    column->addWidget(makeTerms());
    column->addStretch(1);

    // The three signals have the same signature, so one loop connects them all. Entities are
    // compared by address, and changes to other kinds of record cause no rebuild. Actions on this
    // page rely on these signals too, as they do not rebuild the lists themselves.
    for (auto signal : {&ModelContext::inserted, &ModelContext::removed, &ModelContext::edited}) {
        connect(&context, signal, this, [this](StoredRecord *record) {
            const StoreEntity *entity = &record->entity();
            if (entity == &ExactFix::storeEntity() || entity == &NameTerm::storeEntity())
                storeChanged();
        });
    }
    connect(&m_cleanup, &Cleanup::changed, this, &WendlowVocabularyView::refreshNote);
    // The first fill is done directly rather than posted, so the rows are there before the page is
    // shown. It needs the labels and buttons that the make methods created.
    rebuildLists();
    refreshButtons();
    refreshNote();
}

QWidget *WendlowVocabularyView::makeExplainer()
{
    auto *rows = new QWidget(this);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Two ways to teach Wendlow your words"), rows);
    title->setFont(Brand::Font::bodySemibold());
    column->addWidget(title);
    struct Way
    {
        const char *icon;
        QString title;
        QString text;
    };
    const Way ways[] = {
        {"arrow.left.arrow.right", QStringLiteral("Exact fixes are rules"),
         QStringLiteral("Wendlow swaps one exact phrase for another every time, on any computer, with or without AI "
                        "cleanup. Use them when it gets something wrong the same way again and again.")},
        {"lightbulb", QStringLiteral("Names & terms are hints"),
         QStringLiteral("Wendlow’s AI cleanup reads this list and fixes anything that *sounds like* one of your "
                        "words. It needs AI cleanup, a free optional download, which needs a computer with 16 GB of "
                        "memory or more.")},
    };
    for (const Way &way : ways) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // A holder of fixed width keeps both text columns starting at the same place, however wide
        // each glyph is; the glyph is centred inside it.
        auto *icon = new QWidget(rows);
        icon->setFixedWidth(20);
        auto *centred = new QHBoxLayout(icon);
        centred->setContentsMargins(0, 0, 0, 0);
        centred->addWidget(new GlyphLabel(QString::fromLatin1(way.icon), QPalette::Link, 16, icon), 0, Qt::AlignHCenter);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *heading = new QLabel(way.title, rows);
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(Brand::Font::bodySemibold());
        texts->addWidget(heading);
        texts->addWidget(italicLabel(way.text, rows));
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    return section(QString(), QString(), QString(), rows, QString(), this);
}

QWidget *WendlowVocabularyView::makeFixes()
{
    auto *rows = new QWidget(this);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *entry = new EntryRowLayout;
    entry->setSpacing(8);
    m_heard = entryField(QStringLiteral("It writes…"), QStringLiteral("It writes"), rows);
    entry->addField(m_heard);
    entry->addMark(new GlyphLabel(QStringLiteral("arrow.right"), QPalette::PlaceholderText, 14, rows));
    m_written = entryField(QStringLiteral("Change it to…"), QStringLiteral("Change it to"), rows);
    entry->addField(m_written);
    m_cancelFix = new QPushButton(QStringLiteral("Cancel"), rows);
    m_addFix = new QPushButton(QStringLiteral("Add"), rows);
    entry->addButton(m_cancelFix);
    entry->addButton(m_addFix);
    column->addLayout(entry);
    // textChanged also fires when the code sets or clears a field, so refreshButtons runs in the
    // middle of changeFix, addReplacement and cancelFix as well as on typing.
    connect(m_heard, &QLineEdit::textChanged, this, &WendlowVocabularyView::refreshButtons);
    connect(m_written, &QLineEdit::textChanged, this, &WendlowVocabularyView::refreshButtons);
    connect(m_addFix, &QPushButton::clicked, this, &WendlowVocabularyView::addReplacement);
    connect(m_cancelFix, &QPushButton::clicked, this, &WendlowVocabularyView::cancelFix);
    // Return is tied to the second field only, as the last one to fill in.
    pressOnReturn(m_written, m_addFix);
    addListPart(column, rows, QStringLiteral("No fixes yet."), &m_fixMessage, &m_noFixes, m_fixList);

    return section(QStringLiteral("Exact fixes (rules)"), QStringLiteral("exact-fixes-rules"),
                   QStringLiteral("Exact fixes"), rows,
                   QStringLiteral("Always applied, cleanup on or off. Left side: what Wendlow wrongly writes, or a "
                                  "phrase you say on purpose. Right side: what you want instead. Examples: “Jon” → "
                                  "“John”, or “my email address” → your actual address. Separate several wrong "
                                  "versions with commas."),
                   this);
}

QWidget *WendlowVocabularyView::makeTerms()
{
    auto *rows = new QWidget(this);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_note = new QWidget(rows);
    auto *note = new QHBoxLayout(m_note);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(6);
    note->addWidget(new GlyphLabel(QStringLiteral("info.circle"), QPalette::PlaceholderText, 16, m_note), 0,
                    Qt::AlignTop);
    m_noteText = textLabel(QString(), m_note);
    note->addWidget(m_noteText, 1, Qt::AlignTop);
    m_getCleanup = new QPushButton(QStringLiteral("Get AI Cleanup"), m_note);
    m_getCleanup->setToolTip(QStringLiteral("Open AI cleanup in Settings"));
    note->addWidget(m_getCleanup, 0, Qt::AlignTop);
    column->addWidget(m_note);
    connect(m_getCleanup, &QPushButton::clicked, this, [] {
        // The anchor is stored before the page is switched, so it is already in place when
        // Settings comes up.
        Defaults::shared().setString(settingsAnchorKey, QStringLiteral("cleanup"));
        MainPages::select(MainPages::Page::settings);
    });

    auto *entry = new EntryRowLayout;
    entry->setSpacing(8);
    m_term = entryField(QStringLiteral("Add a name or term, like Paterson or Kubernetes"), QStringLiteral("Name or term"),
                        rows);
    entry->addField(m_term);
    m_cancelTerm = new QPushButton(QStringLiteral("Cancel"), rows);
    m_addTerm = new QPushButton(QStringLiteral("Add"), rows);
    entry->addButton(m_cancelTerm);
    entry->addButton(m_addTerm);
    column->addLayout(entry);
    connect(m_term, &QLineEdit::textChanged, this, &WendlowVocabularyView::refreshButtons);
    connect(m_addTerm, &QPushButton::clicked, this, &WendlowVocabularyView::addWord);
    connect(m_cancelTerm, &QPushButton::clicked, this, &WendlowVocabularyView::cancelTerm);
    pressOnReturn(m_term, m_addTerm);
    addListPart(column, rows, QStringLiteral("No names or terms yet."), &m_termMessage, &m_noTerms, m_termList);

    return section(QStringLiteral("Names & terms (hints)"), QStringLiteral("names--terms-hints"),
                   QStringLiteral("Names & terms"), rows,
                   QStringLiteral("Example: add “Paterson” and Wendlow will write Paterson even when it hears "
                                  "“Patterson” or “Pattersen”. Good for people, places, brands, product names, and "
                                  "jargon from your work."),
                   this);
}

// MARK: Following the store and the cleanup model

void WendlowVocabularyView::storeChanged()
{
    // An import adds many records one by one; the lists are built again once.
    if (m_rebuildPosted)
        return;
    // Of 500 records inserted in one go, the first posts the rebuild and the other 499 return
    // above. The zero timer fires once control is back in the event loop, so until then the lists
    // show the earlier state. With the page as context, nothing runs if it is destroyed first.
    m_rebuildPosted = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so that a change arriving during the rebuild posts another
        // one instead of being lost.
        m_rebuildPosted = false;
        rebuildLists();
    });
}

// Fetches both kinds of record again, whichever one changed, and replaces the lists, the id
// lookups and the empty-list sentences together. The fields are left alone, so text being typed
// survives a rebuild.
void WendlowVocabularyView::rebuildLists()
{
    // A record removed elsewhere while it was being changed ends its change mode, as Remove does.
    if (m_editingFix && m_editingFix->isDeleted())
        m_editingFix = nullptr;
    if (m_editingTerm && m_editingTerm->isDeleted())
        m_editingTerm = nullptr;

    // A fetch that yields no value is treated as an empty list, which shows the empty-list
    // sentence.
    m_fixes = sortedFixes(m_context.fetch<ExactFix>().value_or(QList<ExactFix *>()));
    m_fixIds.clear();
    QList<QUuid> fixKeys;
    fixKeys.reserve(m_fixes.size());
    for (ExactFix *fix : std::as_const(m_fixes)) {
        fixKeys.append(fix->id());
        m_fixIds.insert(fix->id(), fix);
    }
    // m_fixes and m_fixIds have to be complete before this call: fixRow reads m_fixes by the index
    // of the row, so keys and records must be in the same order.
    m_fixList->setRows(fixKeys);
    fitList(m_fixList, m_fixes.size(), m_fixRowHeight);
    m_noFixes->setVisible(m_fixes.isEmpty());

    m_terms = sortedTerms(m_context.fetch<NameTerm>().value_or(QList<NameTerm *>()));
    m_termIds.clear();
    QList<QUuid> termKeys;
    termKeys.reserve(m_terms.size());
    for (NameTerm *term : std::as_const(m_terms)) {
        termKeys.append(term->id());
        m_termIds.insert(term->id(), term);
    }
    m_termList->setRows(termKeys);
    fitList(m_termList, m_terms.size(), m_termRowHeight);
    m_noTerms->setVisible(m_terms.isEmpty());
    // If a change mode ended above, this turns Save back into Add and hides Cancel.
    refreshButtons();
}

void WendlowVocabularyView::fitList(LazyList *list, qsizetype rows, int rowHeight)
{
    // With rows 30 high, 3 entries give 90 and 40 entries give 12 × 30 = 360. The limit is applied
    // before the cast to int, so a very long list cannot overflow it.
    list->setFixedHeight(int(std::min<qsizetype>(rows, listedRows)) * rowHeight);
    list->setVisible(rows > 0);
}

// Makes the row for one position or refreshes a kept one. The clicks are connected only on
// creation; connecting again on reuse would make one click act several times. Texts, the label's
// tooltip and accessible names are set on both paths, since an edited record keeps its id but not
// its texts.
QWidget *WendlowVocabularyView::fixRow(int index, QWidget *kept)
{
    ExactFix *fix = m_fixes.at(index);
    const QStringList variants = fix->variants();
    auto *row = static_cast<VocabularyRow *>(kept);
    if (row) {
        row->setTexts(shortList(variants), fix->replacement());
    } else {
        row = new VocabularyRow(shortList(variants), fix->replacement());
        row->changeButton()->setToolTip(QStringLiteral("Change this fix"));
        row->removeButton()->setToolTip(QStringLiteral("Remove this fix"));
        // The row stands for one record for as long as it lives: rows follow the records' ids.
        const QUuid id = fix->id();
        // The click looks the record up by id at that moment instead of holding a pointer from
        // when the row was made. An id that is no longer listed gives null, which changeFix and
        // removeFix ignore.
        connect(row->changeButton(), &QToolButton::clicked, this, [this, id] { changeFix(m_fixIds.value(id)); });
        connect(row->removeButton(), &QToolButton::clicked, this, [this, id] { removeFix(m_fixIds.value(id)); });
    }
    // The row may shorten the list of variants, so the tooltip gives them all.
    row->label()->setToolTip(PlainToolTip::of(variants.join(QStringLiteral(", "))));
    row->changeButton()->setAccessibleName(QStringLiteral("Change fix for ") + fix->wrong());
    row->removeButton()->setAccessibleName(QStringLiteral("Remove fix for ") + fix->wrong());
    return row;
}

// Works as fixRow does, except that the button tooltips contain the term and so have to be renewed
// on reuse as well.
QWidget *WendlowVocabularyView::termRow(int index, QWidget *kept)
{
    NameTerm *term = m_terms.at(index);
    auto *row = static_cast<VocabularyRow *>(kept);
    if (row) {
        row->setTexts(term->term(), QString());
    } else {
        row = new VocabularyRow(term->term(), QString());
        const QUuid id = term->id();
        connect(row->changeButton(), &QToolButton::clicked, this, [this, id] { changeTerm(m_termIds.value(id)); });
        connect(row->removeButton(), &QToolButton::clicked, this, [this, id] { removeTerm(m_termIds.value(id)); });
    }
    const QString change = QStringLiteral("Change ") + term->term();
    const QString remove = QStringLiteral("Remove ") + term->term();
    row->changeButton()->setToolTip(PlainToolTip::of(change));
    row->changeButton()->setAccessibleName(change);
    row->removeButton()->setToolTip(PlainToolTip::of(remove));
    row->removeButton()->setAccessibleName(remove);
    return row;
}

QList<VocabularyRow *> WendlowVocabularyView::fixRows() const
{
    return rowsInView(m_fixList);
}

QList<VocabularyRow *> WendlowVocabularyView::termRows() const
{
    return rowsInView(m_termList);
}

// Derives the state of both entry rows from the fields and the two editing pointers, so it can be
// called at any time and as often as needed. Disabling a button also stops Return, because
// pressOnReturn checks it.
void WendlowVocabularyView::refreshButtons()
{
    m_addFix->setText(m_editingFix ? QStringLiteral("Save") : QStringLiteral("Add"));
    m_cancelFix->setVisible(m_editingFix != nullptr);
    m_addFix->setEnabled(isEntered(m_heard) && isEntered(m_written));
    m_addTerm->setText(m_editingTerm ? QStringLiteral("Save") : QStringLiteral("Add"));
    m_cancelTerm->setVisible(m_editingTerm != nullptr);
    m_addTerm->setEnabled(isEntered(m_term));
}

void WendlowVocabularyView::refreshNote()
{
    const auto note = noteFor(!m_cleanup.unavailableDescription().isEmpty(), m_cleanup.isDownloaded(),
                              m_cleanup.isDownloading());
    m_note->setVisible(note.has_value());
    // Nothing to say: the note is already hidden, and its old text can stay until the next one
    // replaces it.
    if (!note)
        return;
    m_noteText->setText(note->text);
    m_getCleanup->setVisible(note->offersCleanup);
}

// MARK: Actions

void WendlowVocabularyView::setFixMessage(const std::optional<QString> &message)
{
    m_fixMessage->setText(message.value_or(QString()));
    // Hides or shows the whole line made by addListPart, warning mark included, and not just the
    // label.
    m_fixMessage->parentWidget()->setVisible(message.has_value());
}

void WendlowVocabularyView::setTermMessage(const std::optional<QString> &message)
{
    m_termMessage->setText(message.value_or(QString()));
    m_termMessage->parentWidget()->setVisible(message.has_value());
}

// Saves to the fix being changed if there is one, otherwise adds a new one. The result is the
// reason for a refusal; only an absent value means accepted, so the test is on its presence and
// not on its text.
void WendlowVocabularyView::addReplacement()
{
    const auto message = m_editingFix
        ? Vocabulary::changeFix(m_editingFix, m_heard->text(), m_written->text(), m_context)
        : Vocabulary::addFix(m_heard->text(), m_written->text(), m_context);
    setFixMessage(message);
    if (!message) {
        m_heard->clear();
        m_written->clear();
        // Clearing the fields has already run refreshButtons while the fix was still set, leaving
        // the button at Save. The call at the end is what brings back Add and hides Cancel.
        m_editingFix = nullptr;
    }
    // Refused: the fields keep the new texts and the page goes on changing the untouched fix.
    refreshButtons();
}

// Follows the same course as addReplacement: a refusal keeps the text and the change mode, while
// success empties the field and returns to adding.
void WendlowVocabularyView::addWord()
{
    const auto message = m_editingTerm ? Vocabulary::changeTerm(m_editingTerm, m_term->text(), m_context)
                                       : Vocabulary::addTerms(m_term->text(), m_context);
    setTermMessage(message);
    if (!message) {
        m_term->clear();
        m_editingTerm = nullptr;
    }
    refreshButtons();
}

// Loads a fix into the entry row. The store is not written until Save, so leaving the change needs
// no undo. Starting on a second fix replaces whatever the fields held, and a message from an
// earlier refusal is taken away.
void WendlowVocabularyView::changeFix(ExactFix *fix)
{
    if (!fix)
        return;
    // Set before the fields, since setting their text runs refreshButtons, which reads this
    // pointer.
    m_editingFix = fix;
    m_heard->setText(fix->wrong());
    m_written->setText(fix->replacement());
    setFixMessage(std::nullopt);
    refreshButtons();
}

void WendlowVocabularyView::changeTerm(NameTerm *term)
{
    if (!term)
        return;
    // As in changeFix, the pointer comes before the text, so the refresh it sets off already sees
    // the change mode.
    m_editingTerm = term;
    m_term->setText(term->term());
    setTermMessage(std::nullopt);
    refreshButtons();
}

void WendlowVocabularyView::removeFix(ExactFix *fix)
{
    if (!fix)
        return;
    // Only removing the very fix being changed ends the change; removing another leaves it going.
    // The fields keep their texts, and pressing the button then adds them as a new fix.
    if (m_editingFix == fix)
        m_editingFix = nullptr;
    // The row itself is not removed here: it goes with the rebuild that the context's signal
    // posts.
    Vocabulary::remove(fix, m_context);
    refreshButtons();
}

void WendlowVocabularyView::removeTerm(NameTerm *term)
{
    if (!term)
        return;
    // Done before the removal, so the page no longer refers to the term when the store takes it
    // out.
    if (m_editingTerm == term)
        m_editingTerm = nullptr;
    Vocabulary::remove(term, m_context);
    refreshButtons();
}

void WendlowVocabularyView::cancelFix()
{
    // Dropped before the fields are cleared, so the refreshes this causes already show the row as
    // adding.
    m_editingFix = nullptr;
    m_heard->clear();
    m_written->clear();
    setFixMessage(std::nullopt);
    refreshButtons();
}

void WendlowVocabularyView::cancelTerm()
{
    // The stored term was never altered by the change, so forgetting it and emptying the field is
    // all there is to cancel.
    m_editingTerm = nullptr;
    m_term->clear();
    setTermMessage(std::nullopt);
    refreshButtons();
}

// MARK: Rules

QString WendlowVocabularyView::shortList(const QStringList &items)
{
    // Shortening starts at four, so the count is at least 2: four items read "a, b, and 2 more",
    // while three are written out in full.
    if (items.size() < 4)
        return items.join(QStringLiteral(", "));
    return items.mid(0, 2).join(QStringLiteral(", ")) + QStringLiteral(", and ") + QString::number(items.size() - 2)
        + QStringLiteral(" more");
}

// Agrees with the order of sortedBy but builds a collator on each call, which suits single
// comparisons rather than sorting a long list. Names that compare equal give false both ways
// round.
bool WendlowVocabularyView::isBeforeByName(const QString &a, const QString &b)
{
    return nameCollator().compare(a, b) < 0;
}

// Sorts by the whole wrong text as stored, not by the shortened list that the row shows.
QList<ExactFix *> WendlowVocabularyView::sortedFixes(QList<ExactFix *> fixes)
{
    return sortedBy(std::move(fixes), &ExactFix::wrong);
}

QList<NameTerm *> WendlowVocabularyView::sortedTerms(QList<NameTerm *> terms)
{
    return sortedBy(std::move(terms), &NameTerm::term);
}

// The order of the tests decides when several flags are set. Unavailable comes first, so a model
// that is downloaded but cannot run still gets the note, and without the button. Downloaded comes
// next and gives no note, even if a download is also under way.
std::optional<WendlowVocabularyView::Note> WendlowVocabularyView::noteFor(bool unavailable, bool downloaded,
                                                                          bool downloading)
{
    if (unavailable)
        return Note{QStringLiteral("Hints work only with AI cleanup, which needs a computer with 16 GB of memory or "
                                   "more. This computer can’t run it, so use exact fixes above instead."),
                    false};
    if (downloaded)
        return std::nullopt;
    // The button stays on offer during a download, so the user can still open the cleanup settings
    // from here.
    if (downloading)
        return Note{QStringLiteral("Hints start working when the AI cleanup download finishes."), true};
    return Note{QStringLiteral("Hints work only with AI cleanup, a free optional download that isn’t installed. "
                               "Exact fixes above always work."),
                true};
}
