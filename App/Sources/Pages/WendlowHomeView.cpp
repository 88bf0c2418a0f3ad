/*
 * Lays out the home page's cards in one scrolling column and keeps them in step with the session,
 * the hotkeys, the last dictation and the permissions. Signals from these, and a timer for the
 * readiness, lead to showSession, showLastText and refreshReadiness, which read the current state
 * anew. The readiness and last-text cards are made when first needed and placed by their distance
 * from the dictate card, which stays in the column. Clicks go the other way, to the hotkey
 * controller, the session or run. Whether the steps are open and the good-to-know card was
 * dismissed is kept in Defaults.
 */
#include "Pages/WendlowHomeView.h"

#include "HotkeyKit/HotkeyController.h"
#include "HotkeyKit/HotkeyWording.h"
#include "Pages/DictateCard.h"
#include "Pages/GoodToKnowCard.h"
#include "Pages/HowToCard.h"
#include "Pages/LastTextCard.h"
#include "Pages/ReadinessCard.h"
#include "Services/AccessibilityRepair.h"
#include "Services/DesktopSettings.h"
#include "Services/HistoryStore.h"
#include "Services/Permissions.h"
#include "Session/DictationSession.h"
#include "Session/LastDictation.h"
#include "Store/Defaults.h"
#include "Store/KeepHistory.h"
#include "Surfaces/Brand.h"
#include "Surfaces/TextTone.h"
#include "Utils/FutureWatch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

// Reads the saved hotkey on each call, so a caller that runs after a change gets the new wording.
HotkeyWording savedWording()
{
    const auto [hotkey, mode] = HotkeyController::savedHotkey();
    return HotkeyWording(hotkey, mode);
}

// An empty result means there is nothing to show. showLastText and lastDictationChanged share this
// test, so the steps never fold for a text that gets no card.
std::optional<QString> lastText()
{
    return LastTextCard::shownText(LastDictation::shared().cleaned(), LastDictation::shared().original());
}

} // namespace

WendlowHomeView::WendlowHomeView(DictationSession &session, HotkeyController &hotkeys, Permissions &permissions,
                                 QWidget *parent)
    : QWidget(parent), m_session(session), m_hotkeys(hotkeys), m_permissions(permissions),
      m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable()), m_readiness(Readiness::current(permissions))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    // Made without a parent: setWidget below hands it to the scroll area, which then owns it.
    auto *page = new QWidget;
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(20);

    m_dictate = new DictateCard(page);
    m_column->addWidget(m_dictate);
    Defaults &defaults = Defaults::shared();
    // A setting never written counts as not dismissed. Once it is true the card is not built at
    // all.
    if (!defaults.boolValue(goodToKnowDismissedKey).value_or(false)) {
        m_goodToKnow = new GoodToKnowCard(m_trayAvailable, page);
        m_column->addWidget(m_goodToKnow);
        connect(m_goodToKnow, &GoodToKnowCard::dismissed, this, [this] {
            Defaults::shared().setBool(goodToKnowDismissedKey, true);
            m_goodToKnow->hide();
            // The card is still sending its signal here, so it must not be deleted on the spot;
            // hiding it closes the gap at once.
            m_goodToKnow->deleteLater();
        });
    }
    m_howTo = new HowToCard(savedWording(), m_trayAvailable, defaults.boolValue(howToOpenKey).value_or(true), page);
    m_column->addWidget(m_howTo);
    connect(m_howTo, &HowToCard::toggled, this, [](bool open) { Defaults::shared().setBool(howToOpenKey, open); });
    m_column->addWidget(makeFooter());
    m_column->addStretch(1);
    scroll->setWidget(page);
    // Set after setWidget, which fills the widget's background: the portrait behind the page
    // shows through.
    page->setAutoFillBackground(false);

    showSession();
    // The order of these two calls does not matter for the layout: a readiness card made later
    // goes in right after the dictate card and pushes the last text down one place.
    showLastText();
    refreshReadiness();

    connect(m_dictate, &DictateCard::bigButtonClicked, this, &WendlowHomeView::bigButtonClicked);
    connect(m_dictate, &DictateCard::cancelClicked, this, [this] { m_session.cancel(); });
    connect(&m_session, &DictationSession::changed, this, &WendlowHomeView::showSession);
    connect(&m_hotkeys, &HotkeyController::changed, this, &WendlowHomeView::showSession);
    connect(&LastDictation::shared(), &LastDictation::changed, this, &WendlowHomeView::lastDictationChanged);
    connect(&m_permissions, &Permissions::changed, this, &WendlowHomeView::refreshReadiness);
    // Also while a menu or a drag is tracked: a permission granted meanwhile drops its row.
    m_refresh.setInterval(readinessRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &WendlowHomeView::refreshReadiness);
    m_refresh.start();
}

void WendlowHomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showSession();
}

// Serves session changes, hotkey changes and showing the page alike, setting phase and wording
// together so that both cards name the same hotkey.
void WendlowHomeView::showSession()
{
    const HotkeyWording wording = savedWording();
    m_dictate->setPhase(m_session.phase(), wording);
    m_howTo->setWording(wording);
}

// With no text the card is only hidden, and the same card is filled and shown again when a text
// comes.
void WendlowHomeView::showLastText()
{
    const LastDictation &last = LastDictation::shared();
    if (!lastText()) {
        if (m_lastText)
            m_lastText->hide();
        return;
    }
    if (!m_lastText) {
        m_lastText = new LastTextCard(m_dictate->parentWidget());
        // After the dictate card and the readiness card.
        m_column->insertWidget(m_column->indexOf(m_dictate) + (m_readinessCard ? 2 : 1), m_lastText);
    }
    // The last argument is true only when the dictation is not marked unsaved and history is not
    // temporary.
    m_lastText->setTexts(last.cleaned(), last.original(), KeepHistory::current() == KeepHistory::off,
                         !last.unsaved() && !HistoryStore::isTemporary());
    m_lastText->show();
}

void WendlowHomeView::lastDictationChanged()
{
    // Comes before the checks below, since the card must follow each change even when the steps
    // stay as they are. A text that lands while the page is hidden does not use up the one
    // folding.
    showLastText();
    // The first text that lands while this page is on screen folds the steps, once for good.
    if (!lastText() || !isVisible())
        return;
    Defaults &defaults = Defaults::shared();
    if (defaults.boolValue(howToFoldedOnceKey).value_or(false))
        return;
    // The first key stops this from running again, so steps that the user reopens stay open; the
    // second makes them start closed next time.
    defaults.setBool(howToFoldedOnceKey, true);
    defaults.setBool(howToOpenKey, false);
    m_howTo->setOpen(false);
}

// Makes, updates or removes the card as problems come and go. It runs on every timer tick, so a
// card already there is updated in place and not rebuilt.
void WendlowHomeView::refreshReadiness()
{
    m_readiness = Readiness::current(m_permissions);
    if (m_readiness.problems.isEmpty()) {
        if (m_readinessCard) {
            m_readinessCard->hide();
            // This can run from inside the card's own callback, by way of run and
            // requestAccessibility, so the deletion has to wait. The pointer is cleared at once
            // because showLastText uses it to work out its position.
            m_readinessCard->deleteLater();
            m_readinessCard = nullptr;
        }
        return;
    }
    if (m_readinessCard) {
        m_readinessCard->setReadiness(m_readiness);
        return;
    }
    m_readinessCard = new ReadinessCard(m_readiness, [this](Readiness::Step step) { run(step); },
                                        m_dictate->parentWidget());
    m_column->insertWidget(m_column->indexOf(m_dictate) + 1, m_readinessCard);
}

// Starts when idle and stops when listening; in any other phase a click does nothing. Both go
// through the hotkey controller and not straight to the session.
void WendlowHomeView::bigButtonClicked()
{
    switch (m_session.phase()) {
    case DictationSession::Phase::idle:
        m_hotkeys.perform(HotkeyAction::start, QStringLiteral("menu"));
        break;
    case DictationSession::Phase::listening:
        m_hotkeys.perform(HotkeyAction::stop, QStringLiteral("menu"));
        break;
    default:
        break;
    }
}

void WendlowHomeView::run(Readiness::Step step)
{
    switch (step) {
    case Readiness::Step::none:
        break;
    case Readiness::Step::requestAccessibility:
        m_permissions.requestAccessibility();
        refreshReadiness();
        break;
    case Readiness::Step::openSoundSettings:
        DesktopSettings::open(DesktopSettings::Page::sound);
        break;
    case Readiness::Step::openAccessibilitySettings:
        DesktopSettings::open(DesktopSettings::Page::accessibility);
        break;
    case Readiness::Step::repairAccessibility:
        // Nothing more to open after a repair that worked: there is no per-application switch.
        FutureWatch::onDone(AccessibilityRepair::run(), this, [this](const QFuture<bool> &) {
            // The future's result is not looked at: the permissions are read again and decide what
            // is shown. They must be refreshed first, because refreshReadiness builds on them.
            m_permissions.refresh();
            refreshReadiness();
        });
        break;
    }
}

QString WendlowHomeView::footerText()
{
    return QStringLiteral("Speech recognition by NVIDIA Parakeet, running on this computer.");
}

QString WendlowHomeView::footerLinkText()
{
    return QStringLiteral("About the model");
}

QString WendlowHomeView::footerAddress()
{
    return QStringLiteral("https://huggingface.co/nvidia/parakeet-tdt-0.6b-v3");
}

// The colour is written into the markup, so the link does not follow the palette by itself and has
// to be written again when that changes.
void WendlowHomeView::writeFooterLink()
{
    // A fixed address and text: the only markup on this page is our own.
    const QColor link = TextTone::color(TextTone::Link, TextTone::isDark(palette()));
    // One arg call fills all three places in a single pass, so a percent sign in the address would
    // not be taken for a place marker.
    m_footerLink->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: underline;\">%3</a>")
                              .arg(footerAddress(), link.name(), footerLinkText().toHtmlEscaped()));
}

void WendlowHomeView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive before makeFooter has made the label, hence the null check.
    if (event->type() == QEvent::PaletteChange && m_footerLink)
        writeFooterLink();
}

// Returned without a parent; adding it to the column gives it one. The stretches on both sides
// centre the credit and the link.
QWidget *WendlowHomeView::makeFooter()
{
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    auto *credit = new QLabel(footerText(), footer);
    credit->setTextFormat(Qt::PlainText);
    credit->setFont(Brand::Font::caption());
    TextTone::apply(credit, TextTone::Secondary);
    row->addWidget(credit);
    m_footerLink = new QLabel(footer);
    m_footerLink->setTextFormat(Qt::RichText);
    m_footerLink->setFont(Brand::Font::caption());
    // Must follow the creation of m_footerLink, which writeFooterLink uses without a check.
    writeFooterLink();
    m_footerLink->setOpenExternalLinks(true);
    // The link can be reached by mouse and by keyboard, but the text cannot be selected.
    m_footerLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_footerLink->setCursor(Qt::PointingHandCursor);
    m_footerLink->setToolTip(footerAddress().toHtmlEscaped());
    row->addWidget(m_footerLink);
    row->addStretch(1);
    return footer;
}
