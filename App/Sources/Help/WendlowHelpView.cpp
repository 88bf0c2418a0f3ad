/*
 * Builds a two-pane help page and keeps its sidebar in step with a shared model. Typing, row
 * clicks, zoom and print call into the model, and its changed signal comes back through
 * modelChanged, which refreshes the zoom row and the list. rebuildList compares the search text,
 * sections and current section with those of the last build, then either replaces the rows or only
 * moves the highlight. A pending anchor in Defaults is tried at construction, on show, when its
 * key changes and when the loaded state flips, so anchor and guide may arrive in either order.
 */
#include "Help/Divider.h"
#include "Help/WendlowHelpView.h"
#include "Surfaces/MainPages.h"

#include "Help/CopySupportInfoButton.h"
#include "Help/HelpPageModel.h"
#include "Help/HelpSidebarRow.h"
#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "Surfaces/BrandStyle.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/TextTone.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The icon is left out because it is tinted from the palette: restyle sets it once the sidebar
// exists and again after a palette change.
QToolButton *glyphButton(const QString &toolTip, const QString &accessibleName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(toolTip.toHtmlEscaped());
    button->setAccessibleName(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A key that was never set reads as an empty string, the same as one already cleared, so the
// caller has a single case to test.
QString anchor()
{
    return Defaults::shared().string(MainPages::helpAnchorKey).value_or(QString());
}

} // namespace

WendlowHelpView::WendlowHelpView(HelpPageModel &model, const Permissions &permissions, QWidget *parent)
    : QWidget(parent), m_model(model), m_permissions(permissions)
{
    auto *page = new QHBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(makeSidebar());
    page->addWidget(Divider::make(QFrame::VLine, this));
    QTextBrowser *browser = m_model.browser();
    browser->setParent(this);
    page->addWidget(browser, 1);
    // Qt hides a widget when its parent changes, so the borrowed browser has to be shown again
    // explicitly.
    browser->show();

    // Taken before connecting, so that modelChanged reacts only to a later flip; a guide that is
    // already loaded is served by the openPendingAnchor call below.
    m_wasLoaded = m_model.isLoaded();
    connect(&m_model, &HelpPageModel::changed, this, &WendlowHelpView::modelChanged);
    // openPendingAnchor writes this same key when it clears it. If that write signals a change,
    // the nested call finds an empty anchor and returns, so there is no loop.
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        if (key == MainPages::helpAnchorKey)
            openPendingAnchor();
    });
    // These calls use the sidebar's widgets without checks, so they come after makeSidebar.
    // m_built is still false here, which makes the first rebuildList build the rows.
    restyle();
    rebuildList();
    updateZoomRow();
    openPendingAnchor();
}

WendlowHelpView::~WendlowHelpView()
{
    // The browser belongs to the model and outlives the page.
    QTextBrowser *browser = m_model.browser();
    // QWidget's destructor deletes its children, so the browser must be detached before that runs.
    // The ancestor test leaves it alone when another page has already taken it over, as when a new
    // page is built before this one is destroyed.
    if (browser && isAncestorOf(browser)) {
        browser->hide();
        browser->setParent(nullptr);
    }
}

// Only the scrolling list is added with a stretch factor, so it takes the spare height while the
// search box, zoom row and print row keep theirs.
QWidget *WendlowHelpView::makeSidebar()
{
    auto *sidebar = new QWidget(this);
    sidebar->setFixedWidth(sidebarWidth);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeSearchBox());

    auto *scroll = new QScrollArea(sidebar);
    scroll->setFrameShape(QFrame::NoFrame);
    // The host follows the viewport's size, so rows fill the width and the stretch at the end of
    // the list can take up unused height.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_listHost = new QWidget(scroll);
    m_listHost->setAutoFillBackground(false);
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(8, 0, 8, 8);
    m_list->setSpacing(2);
    m_noMatch = new QLabel(m_listHost);
    // The label repeats what the user typed, so plain text keeps any markup in it literal.
    m_noMatch->setTextFormat(Qt::PlainText);
    m_noMatch->setWordWrap(true);
    m_noMatch->setFont(Brand::Font::callout());
    TextTone::apply(m_noMatch, TextTone::Secondary);
    m_noMatch->setContentsMargins(10, 10, 10, 10);
    m_noMatch->hide();
    // The label stays first and the stretch last for the life of the page. Neither is entered in
    // m_listWidgets, so rebuildList removes only what lies between them.
    m_list->addWidget(m_noMatch);
    m_list->addStretch(1);
    scroll->setWidget(m_listHost);
    column->addWidget(scroll, 1);

    column->addWidget(Divider::make(QFrame::HLine, sidebar));
    column->addWidget(makeZoomRow());

    m_print = new QToolButton(sidebar);
    m_print->setAutoRaise(true);
    m_print->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_print->setText(printTitle());
    m_print->setToolTip(printToolTip().toHtmlEscaped());
    m_print->setCursor(Qt::PointingHandCursor);
    auto *printRow = new QHBoxLayout;
    printRow->setContentsMargins(12, 12, 12, 12);
    printRow->addWidget(m_print);
    printRow->addStretch(1);
    column->addLayout(printRow);
    connect(m_print, &QToolButton::clicked, &m_model, &HelpPageModel::printOrSavePDF);
    return sidebar;
}

// The field has no frame of its own, so the surrounding box makes glass, field and clear button
// look like one control. Glass and clear button have no picture until restyle runs.
QWidget *WendlowHelpView::makeSearchBox()
{
    auto *holder = new QWidget(this);
    auto *outer = new QVBoxLayout(holder);
    outer->setContentsMargins(12, 12, 12, 12);
    auto *box = new QFrame(holder);
    box->setObjectName(QStringLiteral("searchBox"));
    BrandStyle::makeFieldBox(box);
    m_searchBox = box;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    m_glass = new QLabel(box);
    row->addWidget(m_glass);
    m_search = new QLineEdit(box);
    m_search->setFrame(false);
    m_search->setPlaceholderText(searchPlaceholder());
    m_search->setAccessibleName(searchPlaceholder());
    // Only the field's base is set, so its text follows the palette through a change of appearance.
    QPalette clear;
    clear.setBrush(QPalette::Base, Qt::transparent);
    m_search->setPalette(clear);
    row->addWidget(m_search, 1);
    m_clear = glyphButton(QString(), QStringLiteral("Clear search"), box);
    // Its room is kept while it is hidden, so that the box keeps its size as it comes and goes.
    QSizePolicy clearPolicy = m_clear->sizePolicy();
    clearPolicy.setRetainSizeWhenHidden(true);
    m_clear->setSizePolicy(clearPolicy);
    m_clear->hide();
    row->addWidget(m_clear);
    outer->addWidget(box);

    // The handler reaches m_list, which makeSidebar creates only after this method returns, so the
    // text must not be changed before then. A field holding only spaces still shows the clear
    // button, but the trimmed test counts it as no search and removes the marks.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        rebuildList();
        // No search, or one the guide has nothing for, leaves nothing marked in the guide.
        if (HelpPageModel::trimmed(text).isEmpty() || m_model.sections(text).isEmpty())
            m_model.unmark();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_model.find(m_search->text()); });
    // Clearing a filled field emits textChanged, so the handler above hides the button, refills
    // the list and removes the marks.
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    return holder;
}

// m_reset gets no text, tooltip or shortcut here: they are set in updateZoomRow, which must run
// before the row is complete.
QWidget *WendlowHelpView::makeZoomRow()
{
    auto *holder = new QWidget(this);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(12, 10, 12, 0);
    row->setSpacing(6);
    auto *label = new QLabel(QStringLiteral("Text size"), holder);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Brand::Font::callout());
    TextTone::apply(label, TextTone::Secondary);
    row->addWidget(label);
    row->addStretch(1);

    m_smaller = glyphButton(smallerToolTip(), QStringLiteral("Smaller text"), holder);
    m_smaller->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    m_reset = new QToolButton(holder);
    m_reset->setAutoRaise(true);
    m_reset->setFont(Brand::Font::callout());
    m_reset->setCursor(Qt::PointingHandCursor);
    m_bigger = glyphButton(biggerToolTip(), QStringLiteral("Bigger text"), holder);
    m_bigger->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    row->addWidget(m_smaller);
    row->addWidget(m_reset);
    row->addWidget(m_bigger);

    // The buttons only ask the model for a new level, a tenth away from its present one: from 1.0
    // this requests 0.9. The figure on show changes when updateZoomRow reads the level back.
    connect(m_smaller, &QToolButton::clicked, this, [this] { m_model.zoom(m_model.zoomLevel() - 0.1); });
    connect(m_reset, &QToolButton::clicked, this, [this] { m_model.zoom(1.0); });
    connect(m_bigger, &QToolButton::clicked, this, [this] { m_model.zoom(m_model.zoomLevel() + 0.1); });
    return holder;
}

QString WendlowHelpView::query() const
{
    return m_search->text();
}

QString WendlowHelpView::searchPlaceholder()
{
    return QStringLiteral("Search help");
}

QString WendlowHelpView::noMatchText(const QString &query)
{
    return QStringLiteral("Nothing in the guide mentions “%1”.").arg(query);
}

// Rounding matters because steps of 0.1 are not exact in binary: 0.7 + 0.1 gives slightly less
// than 0.8, which would truncate to 79 but rounds to 80.
int WendlowHelpView::percent(double zoomLevel)
{
    return int(std::lround(zoomLevel * 100));
}

QString WendlowHelpView::resetTitle(double zoomLevel)
{
    return QString::number(percent(zoomLevel)) + QLatin1Char('%');
}

// Only %1 is replaced; the other percent signs have no digit after them and stay as written. A
// level of 1.1 gives "Text is at 110%. Click for 100% (Ctrl+0)".
QString WendlowHelpView::resetToolTip(double zoomLevel)
{
    return QStringLiteral("Text is at %1%. Click for 100% (Ctrl+0)").arg(percent(zoomLevel));
}

QString WendlowHelpView::resetAccessibleName(double zoomLevel)
{
    return QStringLiteral("Text size %1 percent. Reset to 100 percent").arg(percent(zoomLevel));
}

QString WendlowHelpView::smallerToolTip()
{
    return QStringLiteral("Smaller text (Ctrl+−)");
}

QString WendlowHelpView::biggerToolTip()
{
    return QStringLiteral("Bigger text (Ctrl+=)");
}

QString WendlowHelpView::printTitle()
{
    return QStringLiteral("Save as PDF or Print…");
}

QString WendlowHelpView::printToolTip()
{
    return QStringLiteral("Opens the Print window. Choose Print to File (PDF) to keep a copy.");
}

// The glyphs are rendered in a fixed colour and do not follow the palette by themselves, so each
// one is made again from the current colours.
void WendlowHelpView::restyle()
{
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    m_glass->setPixmap(Symbol::icon(QStringLiteral("magnifyingglass"), secondary).pixmap(16, 16));
    m_clear->setIcon(Symbol::icon(QStringLiteral("xmark.circle.fill"), secondary));
    m_smaller->setIcon(Symbol::icon(QStringLiteral("textformat.size.smaller"), ink));
    m_bigger->setIcon(Symbol::icon(QStringLiteral("textformat.size.larger"), ink));
    m_print->setIcon(Symbol::icon(QStringLiteral("arrow.down.doc"), ink));
}

void WendlowHelpView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_print is the last of the restyled widgets to be created, so once it is set the others
    // exist too. A palette event during construction is skipped, and the constructor's own restyle
    // call covers it.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && m_print)
        restyle();
}

void WendlowHelpView::updateZoomRow()
{
    const double level = m_model.zoomLevel();
    m_reset->setText(resetTitle(level));
    // A button's text sets its shortcut to the text's mnemonic: the key goes back after it.
    m_reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    m_reset->setToolTip(resetToolTip(level).toHtmlEscaped());
    m_reset->setAccessibleName(resetAccessibleName(level));
}

void WendlowHelpView::modelChanged()
{
    updateZoomRow();
    rebuildList();
    if (m_model.isLoaded() != m_wasLoaded) {
        // Stored before the anchor is opened: if the scroll makes the model signal again, the
        // nested call sees no flip and does not come back here.
        m_wasLoaded = m_model.isLoaded();
        openPendingAnchor();
    }
}

// The stretch is the layout's last item, so inserting at count() - 1 puts the row just above it.
// m_rows and m_rowIds grow together and must keep matching indexes, because updateSelection pairs
// them by position.
HelpSidebarRow *WendlowHelpView::addRow(const QString &title, bool isChild, const QString &id)
{
    auto *row = new HelpSidebarRow(title, isChild, m_listHost);
    m_list->insertWidget(m_list->count() - 1, row);
    m_rows << row;
    m_rowIds << id;
    m_listWidgets << row;
    return row;
}

// The current section counts as a change only without a search, since sub-sections unfold only
// then. With a search active, moving to another section keeps the rows and just moves the
// highlight.
void WendlowHelpView::rebuildList()
{
    const QString query = m_search->text();
    const QString section = m_model.currentSectionID();
    // The rows stay as long as what they show stays: a click on a row runs inside it.
    if (m_built && query == m_builtQuery && m_model.sections() == m_builtSections
        && (!query.isEmpty() || section == m_builtSection)) {
        updateSelection();
        return;
    }
    m_built = true;
    m_builtQuery = query;
    m_builtSection = section;
    m_builtSections = m_model.sections();

    // This can run inside a row's own clicked signal, so the widgets are deleted later rather than
    // at once. Until then they are still children of the host, and hiding them keeps them from
    // being drawn over the new rows.
    for (QWidget *widget : std::as_const(m_listWidgets)) {
        m_list->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    m_listWidgets.clear();
    m_rows.clear();
    m_rowIds.clear();
    // The old button lives until the deferred deletion runs, so the pointer is reset by hand to
    // keep supportButton from returning it meanwhile.
    m_support = nullptr;

    const QList<HelpSection> shown = m_model.sections(query);
    m_noMatch->setText(noMatchText(query));
    // Before the guide is loaded an empty list says nothing about the search, so the message waits
    // for loading.
    m_noMatch->setVisible(shown.isEmpty() && m_model.isLoaded());
    for (const HelpSection &entry : shown) {
        HelpSidebarRow *row = addRow(entry.title, false, entry.id);
        // The lambda outlives the loop's entry, so it holds its own copy of the id.
        const QString id = entry.id;
        connect(row, &HelpSidebarRow::clicked, this, [this, id] {
            m_model.scroll(id, true);
            if (!m_search->text().isEmpty())
                m_model.find(m_search->text());
        });
        // The match is case-sensitive and on part of the title. The holder goes into m_listWidgets
        // so the next rebuild removes it, but not into m_rows, so selection passes over it.
        if (entry.title.contains(QStringLiteral("Troubleshooting"))) {
            auto *holder = new QWidget(m_listHost);
            auto *line = new QHBoxLayout(holder);
            line->setContentsMargins(18, 4, 0, 4);
            m_support = new CopySupportInfoButton(m_permissions, holder);
            m_support->setFlat(true);
            m_support->setCursor(Qt::PointingHandCursor);
            line->addWidget(m_support);
            line->addStretch(1);
            m_list->insertWidget(m_list->count() - 1, holder);
            m_listWidgets << holder;
        }
        if (query.isEmpty() && entry.id == section) {
            for (const HelpSection &child : entry.children) {
                HelpSidebarRow *childRow = addRow(child.title, true, child.id);
                const QString childId = child.id;
                connect(childRow, &HelpSidebarRow::clicked, this, [this, childId] { m_model.scroll(childId, true); });
            }
        }
    }
    updateSelection();
}

// Section rows are compared with the current section and child rows with the current item, so two
// rows can be lit together: with section a and item b, both row a and its child b are selected.
void WendlowHelpView::updateSelection()
{
    const QString section = m_model.currentSectionID();
    const QString current = m_model.currentID();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        HelpSidebarRow *row = m_rows.at(i);
        row->setSelected(row->isChild() ? m_rowIds.at(i) == current : m_rowIds.at(i) == section);
    }
}

void WendlowHelpView::openPendingAnchor()
{
    const QString pending = anchor();
    if (pending.isEmpty() || !m_model.isLoaded())
        return;
    // Emptying the search restores the full list before the scroll, so the target's section is not
    // filtered out.
    m_search->clear();
    m_model.scroll(pending, false);
    // Cleared only once the anchor has been used. The early return above leaves it stored while
    // the guide is still loading, and clearing it keeps the next show from jumping there again.
    Defaults::shared().setString(MainPages::helpAnchorKey, QString());
}

void WendlowHelpView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    openPendingAnchor();
}
