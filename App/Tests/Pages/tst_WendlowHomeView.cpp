// The Home page with the real session on the tiny speech model, the real clipboard and the
// permissions from a stand-in reading.
#include "SessionFixture.h"

#include "CaptureKit/Microphones.h"
#include "HotkeyKit/HotkeyController.h"
#include "HotkeyKit/HotkeyWording.h"
#include "Pages/DictateButton.h"
#include "Pages/DictateCard.h"
#include "Pages/GoodToKnowCard.h"
#include "Pages/HowToCard.h"
#include "Pages/LastTextCard.h"
#include "Pages/ReadinessCard.h"
#include "Pages/WendlowHomeView.h"
#include "Services/HistoryStore.h"
#include "Services/Permissions.h"
#include "Services/WaylandSession.h"
#include "Session/LastDictation.h"
#include "SessionVariables.h"
#include "Store/Defaults.h"
#include "Store/KeepHistory.h"
#include "Surfaces/Brand.h"
#include "Surfaces/ReduceMotion.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using Phase = DictationSession::Phase;

// addColumn and QFETCH carry values through Qt's metatype system, so the two enum types used as
// data columns are declared to it here.
Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(HotkeyMode)

namespace {

// Milliseconds, as QTRY_VERIFY_WITH_TIMEOUT takes them. It is an upper limit and not a delay: the
// wait ends as soon as the condition holds.
constexpr int longWait = 20000;

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one session, one
// permissions object and the process-wide Defaults, LastDictation and clipboard. The order
// therefore matters: noLastTextBeforeTheFirstDictation has to come before the first slot that
// records a text, and captionFollowsTheHistorySetting uses the text lastTextCopies left behind.
// Each slot makes its own page, which is gone again when the slot returns.
class TestWendlowHomeView : public QObject
{
    Q_OBJECT

private:
    // The session is made by the fixture and the hotkey controller is built on the session.
    // Members are destroyed in reverse order of declaration, so the fixture goes last; keep this
    // order.
    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<DictationSession> m_session;
    std::unique_ptr<HotkeyController> m_hotkeys;
    Permissions::Reading m_reading{Permissions::Microphone::granted, true, true};
    std::unique_ptr<Permissions> m_permissions;

    // Returns null when the window does not get exposed in time. QVERIFY cannot be used here,
    // since on failure it returns without a value, so each caller checks the pointer itself. The
    // fixed size gives wrapped texts the same width to lay out in on each run.
    std::unique_ptr<WendlowHomeView> makePage()
    {
        auto page = std::make_unique<WendlowHomeView>(*m_session, *m_hotkeys, *m_permissions);
        page->resize(720, 900);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            return nullptr;
        return page;
    }

    // The spy exists before refresh(), so a first reading is caught however early it comes. If the
    // reading is there when refresh() returns, hasReading() answers and nothing is waited for;
    // otherwise wait() runs the event loop until the signal, and gives false if it times out.
    bool readPermissions()
    {
        QSignalSpy read(m_permissions.get(), &Permissions::firstReading);
        m_permissions->refresh();
        return m_permissions->hasReading() || read.wait();
    }

private Q_SLOTS:
    // Motion is reduced before the first page exists, and the microphone is chosen before the
    // session is made. The slots expect a permissions object that already has a reading, so a
    // missing one stops the run here.
    void initTestCase()
    {
        ReduceMotion::setForTesting(true);
        Microphones::setChosen(u"wendlow_sine"_qs);
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        m_hotkeys = std::make_unique<HotkeyController>(*m_session);
        m_permissions = std::make_unique<Permissions>([this] { return m_reading; });
        QVERIFY(readPermissions());
    }

    // The controller was built on the session and goes first. The fixture that made the session
    // stays until the test object itself is destroyed.
    void cleanupTestCase()
    {
        m_hotkeys.reset();
        m_session.reset();
    }

    // The hold rows differ from their double-tap partners in the detail text only: title, button
    // and Cancel do not depend on the mode.
    void dictateCard_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<HotkeyMode>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("cancel");
        // Shared by transcribing, cleaning and inserting. It names no hotkey, because in those
        // phases the big button is disabled and there is nothing to finish by hand.
        const QString working = u"This happens on your computer. Nothing is uploaded."_qs;
        const HotkeyMode tap = HotkeyMode::doubleTap;
        const HotkeyMode hold = HotkeyMode::hold;
        QTest::addRow("idle") << Phase::idle << tap << u"Ready to dictate"_qs
                              << u"Double-tap Left Alt or click the mic. Your words go where your cursor is in your other app."_qs
                              << u"Dictate"_qs << true << false;
        QTest::addRow("listening") << Phase::listening << tap << u"Tiko is listening"_qs
                                   << u"Speak normally. To finish, double-tap Left Alt again or click the red stop button. "
                                      "Your text goes where your cursor was."_qs
                                   << u"Stop and Type"_qs << true << true;
        QTest::addRow("transcribing") << Phase::transcribing << tap << u"Tiko is writing it down"_qs << working
                                      << u"Working, please wait"_qs << false << true;
        QTest::addRow("cleaning") << Phase::cleaning << tap << u"Tiko is cleaning up your text"_qs << working
                                  << u"Working, please wait"_qs << false << true;
        // Has the title of transcribing but no Cancel: of the three busy phases this is the one
        // that can no longer be called off.
        QTest::addRow("inserting") << Phase::inserting << tap << u"Tiko is writing it down"_qs << working
                                   << u"Working, please wait"_qs << false << false;
        QTest::addRow("idle, hold") << Phase::idle << hold << u"Ready to dictate"_qs
                                    << u"Hold down Left Alt or click the mic. Your words go where your cursor is in your other app."_qs
                                    << u"Dictate"_qs << true << false;
        QTest::addRow("listening, hold") << Phase::listening << hold << u"Tiko is listening"_qs
                                         << u"Speak normally. To finish, let go of Left Alt or click the red stop button. "
                                            "Your text goes where your cursor was."_qs
                                         << u"Stop and Type"_qs << true << true;
    }

    // Works on a bare card without page or session, so each phase can be set directly, including
    // those that pass quickly in a real dictation.
    void dictateCard()
    {
        QFETCH(Phase, phase);
        QFETCH(HotkeyMode, mode);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        QFETCH(bool, cancel);
        DictateCard card;
        card.setPhase(phase, HotkeyWording(Hotkey::standard(), mode));
        QCOMPARE(card.titleLabel()->text(), title);
        QCOMPARE(card.detailLabel()->text(), detail);
        QCOMPARE(card.detailLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(card.bigButton()->accessibleName(), button);
        QCOMPARE(card.bigButton()->isEnabled(), enabled);
        // The card is never shown here, so isVisible() would be false for all its children.
        // isVisibleTo asks whether the button would show if the card did.
        QCOMPARE(card.cancelButton()->isVisibleTo(&card), cancel);
        // Listening is tested first because its button is enabled too. That leaves idle for the
        // accent colour and the three disabled phases for orange.
        QCOMPARE(DictateButton::fill(phase),
                 phase == Phase::listening ? Brand::red() : enabled ? Brand::accentColor() : Brand::orange());
    }

    // Title and detail stand 6 apart and, with Cancel while it shows, are centred as a group
    // beside the big button, whatever the phase.
    void dictateCardKeepsItsTextsTogether_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addRow("idle") << Phase::idle;
        QTest::addRow("listening") << Phase::listening;
        QTest::addRow("transcribing") << Phase::transcribing;
        QTest::addRow("inserting") << Phase::inserting;
    }

    // Uses a page on screen and not a bare card, since the geometry compared here exists only once
    // a layout has placed the labels at a real width.
    void dictateCardKeepsItsTextsTogether()
    {
        QFETCH(Phase, phase);
        auto page = makePage();
        QVERIFY(page);
        DictateCard *card = page->dictateCard();
        card->setPhase(phase, HotkeyWording(Hotkey::standard(), HotkeyMode::standard()));
        // New texts and a shown or hidden Cancel only post a layout request. Delivering the
        // requests now, for all receivers, makes the geometry read below belong to this phase and
        // not to the one before.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QLabel *titleLabel = card->titleLabel();
        QLabel *detailLabel = card->detailLabel();
        // Each label is as tall as its text, so the space between them is the space between the texts.
        QCOMPARE(titleLabel->height(), titleLabel->sizeHint().height());
        // The detail wraps, so its proper height depends on the width it was given, which
        // sizeHint() does not take into account.
        QCOMPARE(detailLabel->height(), detailLabel->heightForWidth(detailLabel->width()));
        const QRect title = titleLabel->geometry();
        const QRect detail = detailLabel->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A title from 10
        // with height 20 has bottom 29; a detail starting at 36 gives 36 - 29 - 1 = 6.
        QCOMPARE(detail.top() - title.bottom() - 1, 6);
        QPushButton *cancel = card->cancelButton();
        // Cancel is mapped into the coordinates of the labels' parent, so its own parent may be
        // another widget. The height - 1 picks its last row, to match what QRect::bottom() gives
        // for the detail.
        const int bottom = cancel->isVisible() ? cancel->mapTo(titleLabel->parentWidget(), QPoint(0, cancel->height() - 1)).y()
                                               : detail.bottom();
        const int buttonCentre = card->bigButton()->geometry().center().y();
        // Integer halving can lose half a pixel on either side, so 1 is allowed. Texts from 40 to
        // 101 give 70, where the exact centre is 70.5.
        QVERIFY2(std::abs((title.top() + bottom) / 2 - buttonCentre) <= 1,
                 qPrintable(u"texts from %1 to %2, button centre %3"_qs.arg(title.top()).arg(bottom).arg(buttonCentre)));
    }

    // The reading still grants everything, so no readiness card is expected. The last text card
    // may be either absent or hidden: both count as not shown.
    void noLastTextBeforeTheFirstDictation()
    {
        auto page = makePage();
        QVERIFY(page);
        QVERIFY(!LastDictation::shared().original());
        QVERIFY(!page->lastTextCard() || !page->lastTextCard()->isVisible());
        QVERIFY(!page->readinessCard());
        QVERIFY(page->howToCard()->isOpen());
    }

    // Covers start and cancel through real clicks, checking that session and card change together.
    // No text comes out of it, so the slots that follow still start without one.
    void bigButtonRunsADictation()
    {
        Defaults::shared().setString(HotkeyController::hotkeyModeKey, u"hold"_qs);
        auto page = makePage();
        QVERIFY(page);
        DictateCard *card = page->dictateCard();
        // The stored mode is read when the page draws.
        QVERIFY(card->detailLabel()->text().startsWith(u"Hold down Left Alt"_qs));
        QTest::mouseClick(card->bigButton(), Qt::LeftButton);
        QCOMPARE(m_session->phase(), Phase::listening);
        // The stored mode is hold, yet a click has no key to let go of, so a dictation begun with
        // the button counts as toggled.
        QCOMPARE(m_session->startedBy(), DictationSession::StartedBy::toggle);
        QCOMPARE(card->titleLabel()->text(), u"Tiko is listening"_qs);
        QCOMPARE(card->bigButton()->accessibleName(), u"Stop and Type"_qs);
        QVERIFY(card->cancelButton()->isVisible());
        // The phase is listening right after the click, while the recorder's start is waited for.
        // Cancel is then pressed only once a start has been noted.
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().lastStart().has_value(), longWait);
        QTest::mouseClick(card->cancelButton(), Qt::LeftButton);
        QCOMPARE(m_session->phase(), Phase::idle);
        QCOMPARE(card->titleLabel()->text(), u"Ready to dictate"_qs);
        QVERIFY(!card->cancelButton()->isVisible());
        Defaults::shared().remove(HotkeyController::hotkeyModeKey);
    }

    // The texts hold tags and an ampersand on purpose: a label or clipboard that took them as rich
    // text would lose or change characters, and the comparisons would fail.
    void lastTextCopies()
    {
        auto page = makePage();
        QVERIFY(page);
        QClipboard *clipboard = QGuiApplication::clipboard();
        // First the text as heard, then the cleaned one. The page is already open, so this also
        // shows that the card appears without a new page.
        LastDictation::shared().record(u"<b>as heard</b> & more"_qs, u"Cleaned <i>text</i>"_qs);
        LastTextCard *card = page->lastTextCard();
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->textLabel()->text(), u"Cleaned <i>text</i>"_qs);
        QCOMPARE(card->textLabel()->textFormat(), Qt::PlainText);
        QVERIFY(card->copyOriginalButton()->isVisible());
        QCOMPARE(card->copyOriginalButton()->toolTip(), LastTextCard::copyOriginalToolTip());
        QTest::mouseClick(card->copyButton(), Qt::LeftButton);
        // The clipboard may take a moment to hand back the new text, so the comparison is repeated
        // until it fits or times out.
        QTRY_COMPARE(clipboard->text(), u"Cleaned <i>text</i>"_qs);
        QTest::mouseClick(card->copyOriginalButton(), Qt::LeftButton);
        QTRY_COMPARE(clipboard->text(), u"<b>as heard</b> & more"_qs);
        QVERIFY(!clipboard->mimeData()->hasHtml());

        // 21 characters 60 times over, 1260 in all, to overflow the card. There is no cleaned
        // version this time, so there is no separate original to offer.
        const QString longText = u"A line that goes on. "_qs.repeated(60);
        LastDictation::shared().record(longText, std::nullopt);
        QVERIFY(!card->copyOriginalButton()->isVisible());
        // At most six lines of text, with 2 pixels to spare: a line spacing of 17 allows 104.
        QVERIFY(card->textLabel()->height() <= QFontMetrics(card->textLabel()->font()).lineSpacing() * 6 + 2);
        QTest::mouseClick(card->copyButton(), Qt::LeftButton);
        // The label is cut in height but the copy is whole. Only the space that the last
        // repetition leaves at the end is missing.
        QTRY_COMPARE(clipboard->text(), longText.trimmed());
    }

    // The caption says where the text is kept: in History, or, with history off, when the store
    // refused the record (a full disk) or History lives in memory, only until quitting.
    void captionFollowsTheHistorySetting_data()
    {
        QTest::addColumn<QString>("keep");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<QString>("caption");
        const QString off = u"Kept only until you quit, so you can paste it again if it didn’t land."_qs;
        const QString saved = u"Also saved in History on this computer. You can turn that off in Settings > Keep history."_qs;
        QTest::addRow("kept") << u"7days"_qs << false << false << saved;
        QTest::addRow("off") << u"off"_qs << false << false << off;
        QTest::addRow("the save failed") << u"7days"_qs << true << false << LastTextCard::notKeptCaption();
        QTest::addRow("History in memory") << u"forever"_qs << false << true << LastTextCard::notKeptCaption();
        // With history off the failed save makes no difference: the setting decides before the
        // unsaved mark does.
        QTest::addRow("off, the save failed") << u"off"_qs << true << false << off;
    }

    void captionFollowsTheHistorySetting()
    {
        QFETCH(QString, keep);
        QFETCH(bool, unsaved);
        QFETCH(bool, temporary);
        QFETCH(QString, caption);
        Defaults::shared().setString(KeepHistory::defaultsKey, keep);
        HistoryStore::setTemporary(temporary);
        LastDictation::shared().setUnsaved(unsaved);
        // Runs on each way out, including the early return of a failed check, so one row's
        // settings cannot leak into the next row or slot.
        const auto restore = qScopeGuard([] {
            Defaults::shared().remove(KeepHistory::defaultsKey);
            HistoryStore::setTemporary(false);
            LastDictation::shared().setUnsaved(false);
        });
        auto page = makePage();
        QVERIFY(page && page->lastTextCard());
        QCOMPARE(page->lastTextCard()->captionLabel()->text(), caption);

        // A later save that succeeds writes the record: the caption follows at once.
        LastDictation::shared().setUnsaved(false);
        // True only for the row "the save failed". With history off the caption has no reason to
        // change, and the other rows were not unsaved to begin with.
        if (unsaved && keep != u"off"_qs)
            QCOMPARE(page->lastTextCard()->captionLabel()->text(), LastTextCard::caption(false));
    }

    // The card folds by itself once, at the first text that lands while the page is visible. After
    // that only the user's click moves it, and both facts are kept in Defaults.
    void howItWorksFoldsOnce()
    {
        // With both keys gone the page starts as on a first run. Either one left over from an
        // earlier slot could decide the outcome.
        Defaults::shared().remove(WendlowHomeView::howToOpenKey);
        Defaults::shared().remove(WendlowHomeView::howToFoldedOnceKey);
        {
            // A text that lands while the page is not on screen does not count.
            auto hidden = std::make_unique<WendlowHomeView>(*m_session, *m_hotkeys, *m_permissions);
            LastDictation::shared().record(u"While away"_qs, std::nullopt);
            QVERIFY(hidden->howToCard()->isOpen());
            QVERIFY(!Defaults::shared().contains(WendlowHomeView::howToFoldedOnceKey));
        }
        auto page = makePage();
        QVERIFY(page);
        QVERIFY(page->howToCard()->isOpen()); // the text already there does not count either
        LastDictation::shared().record(u"First one on screen"_qs, std::nullopt);
        QVERIFY(!page->howToCard()->isOpen());
        QCOMPARE(Defaults::shared().boolValue(WendlowHomeView::howToFoldedOnceKey), std::optional(true));
        QCOMPARE(Defaults::shared().boolValue(WendlowHomeView::howToOpenKey), std::optional(false));

        QTest::mouseClick(page->howToCard()->disclosure(), Qt::LeftButton);
        QVERIFY(page->howToCard()->isOpen());
        QVERIFY(page->howToCard()->body()->isVisible());
        // The folded-once mark is already set, so this text leaves the card as the user opened it.
        LastDictation::shared().record(u"Second one"_qs, std::nullopt);
        QVERIFY(page->howToCard()->isOpen());
        QCOMPARE(Defaults::shared().boolValue(WendlowHomeView::howToOpenKey), std::optional(true));
        // The steps name the hotkey as the wording does.
        const HotkeyWording wording(Hotkey::standard(), HotkeyMode::doubleTap);
        QCOMPARE(HowToCard::hotkeyLine(wording), u"Your hotkey: Left Alt, set to Double-tap. Double-tap to start, "
                                                  "double-tap again to stop. Change it in Settings."_qs);
    }

    void gotItLasts()
    {
        Defaults::shared().remove(WendlowHomeView::goodToKnowDismissedKey);
        auto page = makePage();
        QVERIFY(page && page->goodToKnowCard());
        QTest::mouseClick(page->goodToKnowCard()->gotItButton(), Qt::LeftButton);
        // The card need not be gone when the click returns, so the event loop gets time to remove
        // it.
        QTRY_VERIFY(!page->goodToKnowCard());
        QCOMPARE(Defaults::shared().boolValue(WendlowHomeView::goodToKnowDismissedKey), std::optional(true));
        // A second page has only the stored key to go by, which shows that the dismissal outlasts
        // the page it was made on.
        auto again = makePage();
        QVERIFY(again && !again->goodToKnowCard());
    }

    void tipsFollowTheTray()
    {
        // The tip about the panel icon comes last and is the one dropped without a tray, since
        // there would be no icon to point to.
        QCOMPARE(GoodToKnowCard::tips(true).size(), 3);
        QVERIFY(GoodToKnowCard::tips(true).at(2).startsWith(u"The Wendlow icon in the panel"_qs));
        QCOMPARE(GoodToKnowCard::tips(false).size(), 2);
        for (const QString &tip : GoodToKnowCard::tips(false))
            QVERIFY(!tip.contains(u"panel"_qs));
    }

    void readinessFollowsThePermissions()
    {
        auto page = makePage();
        QVERIFY(page && !page->readinessCard());
        m_reading = Permissions::Reading{Permissions::Microphone::denied, false, true};
        // One spy serves both changes: wait() needs a signal that arrives during the call, so the
        // first change cannot satisfy the second wait.
        QSignalSpy changed(m_permissions.get(), &Permissions::changed);
        m_permissions->refresh();
        QVERIFY(changed.wait());
        QVERIFY(page->readinessCard());
        // The denied microphone and the one false flag make two problems, explained under the keys
        // "mic" and "ax".
        QCOMPARE(page->readiness().problems.size(), 2);
        QVERIFY(page->readinessCard()->explanation(u"mic"_qs));
        QVERIFY(page->readinessCard()->explanation(u"ax"_qs));

        // Granted again: the card goes at the next check.
        m_reading = Permissions::Reading{Permissions::Microphone::granted, true, true};
        m_permissions->refresh();
        QVERIFY(changed.wait());
        // The card appeared above without this call, but it is taken away only by a check, so the
        // check is run here.
        page->refreshReadiness();
        QVERIFY(!page->readinessCard());
    }

    // Under XWayland the hotkey and typing reach X11 programs only: Home's readiness says so in
    // a Wayland session, whichever of the two variables tells of it.
    void aWaylandSessionIsSaid_data() { SessionVariables::addRows(); }

    void aWaylandSessionIsSaid()
    {
        QFETCH(QString, sessionType);
        QFETCH(QString, waylandDisplay);
        QFETCH(bool, wayland);
        // Named, so that it lives until the slot returns; a temporary would be gone before the
        // page is made. It has to stand before the readiness check runs.
        const SessionVariables session(sessionType, waylandDisplay);
        m_reading = Permissions::Reading{Permissions::Microphone::granted, true, true};
        m_permissions->refresh();
        // Polls the state and does not wait for a signal, so it also passes when everything was
        // granted already. With the permissions in order, Wayland is the only problem left to
        // count.
        QTRY_VERIFY(m_permissions->accessibility() && m_permissions->microphone() == Permissions::Microphone::granted);
        auto page = makePage();
        QVERIFY(page);
        page->refreshReadiness();
        QCOMPARE(bool(page->readinessCard()), wayland);
        if (!wayland)
            return;
        QCOMPARE(page->readiness().problems.size(), 1);
        QCOMPARE(page->readinessCard()->explanation(u"wayland"_qs)->text(), WaylandSession::explanation());
        // There is no setting that would solve this, so the row explains and offers no button.
        QVERIFY(!page->readinessCard()->actionButton(u"wayland"_qs));
    }

    void footerLinkIsFixed()
    {
        auto page = makePage();
        QVERIFY(page);
        // With this set the label opens the link itself, so the address in its text is the one
        // that gets opened.
        QVERIFY(page->footerLink()->openExternalLinks());
        QVERIFY(page->footerLink()->text().contains(WendlowHomeView::footerAddress()));
        QVERIFY(WendlowHomeView::footerAddress().startsWith(u"https://"_qs));
    }
};

// The pages are widgets, which need a full QApplication. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
WENDLOW_TEST_MAIN_WITH(TestWendlowHomeView, QApplication)
#include "tst_WendlowHomeView.moc"
