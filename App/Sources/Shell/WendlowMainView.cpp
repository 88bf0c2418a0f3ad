/*
 * Builds the main window's content and keeps the page on show in step with the selection stored in
 * the defaults. Shortcuts and tabs do not switch pages themselves: they call MainPages::select,
 * the written key comes back through Defaults::changed, and followSelection() has showPage() swap
 * the page and mark its tab. The m_shown field keeps this from going round in a loop. Each time
 * the view is shown it also works out whether the welcome sheet is due.
 */
#include "Shell/WendlowMainView.h"

#include "CleanupKit/Cleanup.h"
#include "Help/HelpPageModel.h"
#include "Help/WendlowAboutView.h"
#include "Help/WendlowHelpView.h"
#include "Pages/WendlowFilesView.h"
#include "Pages/WendlowHistoryView.h"
#include "Pages/WendlowHomeView.h"
#include "Pages/WendlowVocabularyView.h"
#include "Services/SharedSettings.h"
#include "Session/DictationSession.h"
#include "Settings/WendlowSettingsView.h"
#include "Setup/SetupWindow.h"
#include "Setup/WelcomeSheet.h"
#include "Shell/BandTab.h"
#include "Shell/FloatingButton.h"
#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "Surfaces/BrandBand.h"
#include "Surfaces/MainPages.h"
#include "Surfaces/TikoPortrait.h"
#include "Surfaces/WendlowMarkView.h"
#include "TextKit/AppVersion.h"
#include "Utils/Log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QString versionText()
{
    return QStringLiteral("Version ") + AppVersion::current().version;
}

QString versionToolTip()
{
    return QStringLiteral("The Wendlow version on this computer. Check for Updates… is on the About tab.");
}

} // namespace

WendlowMainView::WendlowMainView(Environment environment, QWidget *parent)
    : QWidget(parent), m_environment(environment)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The header has to exist before the first showPage(), which marks the tabs that makeHeader()
    // collects in m_tabs.
    m_header = makeHeader();
    m_layout->addWidget(m_header);

    for (const Page page : MainPages::all()) {
        auto *shortcut = new QShortcut(MainPages::shortcut(page), this);
        // Answers wherever the focus sits in this window, but not while another top-level window
        // is active.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [page] { MainPages::select(page); });
    }

    // Called directly, because no change signal arrives for a selection that was already stored.
    showPage(MainPages::selected());
    // The signal names whichever key changed, so other settings are filtered out before the
    // selection is read.
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        if (key == MainPages::selectedPageKey)
            followSelection();
    });
}

QWidget *WendlowMainView::makeHeader()
{
    auto *band = new BrandBand(this);
    auto *column = new QVBoxLayout(band);
    column->setContentsMargins(20, 10, 20, 10);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *mark = new WendlowMarkView(WendlowMarkView::Style::glyph(), band);
    mark->setFixedSize(22, 22);
    top->addWidget(mark);
    auto *name = new QLabel(QStringLiteral("Wendlow"), band);
    name->setTextFormat(Qt::PlainText);
    name->setFont(Brand::Font::bandName());
    name->setStyleSheet(QStringLiteral("color: white;"));
    top->addWidget(name);
    top->addStretch(1);
    auto *version = new QLabel(versionText(), band);
    version->setTextFormat(Qt::PlainText);
    QFont caption = Brand::Font::callout();
    caption.setWeight(QFont::Medium);
    version->setFont(caption);
    version->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 217);"));
    version->setToolTip(versionToolTip());
    top->addWidget(version);
    auto *topRow = new QWidget(band);
    topRow->setFixedHeight(28);
    topRow->setLayout(top);
    // Without this the style's default margins would eat into the fixed 28 pixels of the row,
    // where the 22-pixel mark leaves only 6 to spare.
    top->setContentsMargins(0, 0, 0, 0);
    column->addWidget(topRow);

    QWidget *list = BandTab::makeList(band);
    list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *tabs = new QHBoxLayout(list);
    tabs->setSpacing(4);
    tabs->setContentsMargins(0, 0, 0, 0);
    for (const Page page : MainPages::all()) {
        auto *tab = new BandTab(page, list);
        // However the tab came to be selected (a click, the keyboard, a screen reader), its
        // page is chosen; showing that page leaves it the one selected tab.
        connect(tab, &BandTab::toggled, this, [this, page](bool selected) {
            // A tab losing its selection comes through here too and must not choose a page.
            if (selected && page != m_shown)
                MainPages::select(page);
        });
        m_tabs << tab;
        tabs->addWidget(tab);
    }
    tabs->addStretch(1);
    column->addWidget(list);
    return band;
}

// Measured from the header as it is drawn now (its fonts may change), not from the pages: a page
// makes do with the width it gets.
QSize WendlowMainView::minimumSizeHint() const
{
    // A header that needs 720 pixels gives 720 by 600, and one that needs 500 gives 680 by 600.
    // The null check covers a size asked for before the header is made.
    const int header = m_header ? m_header->minimumSizeHint().width() : 0;
    return {std::max(minimumWidth, header), minimumHeight};
}

WelcomeSheet *WendlowMainView::welcomeSheet() const
{
    return m_welcome;
}

BandTab *WendlowMainView::tab(Page page) const
{
    for (BandTab *tab : m_tabs)
        if (tab->page() == page)
            return tab;
    // No tab stands for this page, so callers have to be ready for null.
    return nullptr;
}

void WendlowMainView::followSelection()
{
    const Page page = MainPages::selected();
    // Writing the page that is already on show must not rebuild it, since that would throw away
    // its state.
    if (page != m_shown || !m_page)
        showPage(page);
}

// Makes a new page as a child of this view; showPage() places it in the layout and later disposes
// of it. The switch has no default, so the compiler can warn when a new Page value has no case.
QWidget *WendlowMainView::makePage(Page page)
{
    Environment &e = m_environment;
    switch (page) {
    case Page::home:
        return new WendlowHomeView(e.session, e.hotkeys, e.permissions, this);
    case Page::history:
        return new WendlowHistoryView(e.context, e.session.retries(), this);
    case Page::files:
        return new WendlowFilesView(e.session, this);
    case Page::vocabulary:
        return new WendlowVocabularyView(e.context, Cleanup::shared(), this);
    case Page::settings:
        return new WendlowSettingsView({e.context, e.session.downloads(), e.hotkeys, e.floatingButton}, this);
    case Page::help:
        return new WendlowHelpView(HelpPageModel::shared(), e.permissions, this);
    case Page::about:
        return new WendlowAboutView(e.permissions, this);
    }
    // An empty widget rather than null, because showPage() uses the result without checking it.
    return new QWidget(this);
}

void WendlowMainView::showPage(Page page)
{
    // Null on the call from the constructor, when there is no page to replace yet.
    if (m_page) {
        m_layout->removeWidget(m_page);
        m_page->hide();
        // Deleted later and not at once, because the switch may have been started from inside the
        // old page, with its handler still running. Out of the layout and hidden, it takes no room
        // from the new page meanwhile.
        m_page->deleteLater();
    }
    // Set before the tabs are marked below: selecting a tab can emit toggled, and the handler from
    // makeHeader() compares its page with m_shown to see that nothing is left to choose.
    m_shown = page;
    qCDebug(logApp, "Showing the %s page", qPrintable(MainPages::rawValue(page)));
    m_page = makePage(page);
    // Lets what paintEvent() draws on this view show through the page, including the portrait
    // behind the home page.
    m_page->setAutoFillBackground(false);
    m_layout->addWidget(m_page, 1);
    m_page->show();
    for (BandTab *tab : m_tabs)
        tab->setSelected(tab->page() == page);
    // The background differs between home and the other pages, so the view itself is repainted as
    // well.
    update();
}

void WendlowMainView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (m_shown != Page::home)
        return;
    TikoPortrait::paintBehind(painter, rect());
}

void WendlowMainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyWelcomeRule();
}

void WendlowMainView::applyWelcomeRule()
{
    Defaults &defaults = Defaults::shared();
    // An absent key reads as false, here and for the setup below, so a fresh profile has neither
    // finished the welcome nor completed setup.
    if (defaults.boolValue(SharedSettings::welcomeShownKey).value_or(false))
        return;
    if (!defaults.boolValue(SharedSettings::setupCompleteKey).value_or(false) || SetupWindow::isShowingReady())
        return;
    // A sheet closed without "Start Using Wendlow" is on its way out; an open one stays open
    // while its window is away and comes back in front of it once the window is on screen.
    if (m_welcome && !m_welcome->isVisible()) {
        // The pointer is cleared now instead of when the deletion happens, so the test below makes
        // a new sheet within this same call.
        m_welcome->deleteLater();
        m_welcome = nullptr;
    }
    if (!m_welcome)
        m_welcome = new WelcomeSheet(m_environment.hotkeys, this);
    // Reached with a reused sheet as well as a new one, which is how an open sheet returns with
    // its window.
    m_welcome->presentOverItsWindow();
}
