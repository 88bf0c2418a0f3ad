// The About page: the update switch reads the updater each time and writes only on a change,
// the update controls without and with an update address, texts that never show an empty
// value, the one-time scroll to a section, and the sheets it opens.
#include "CutText.h"
#include "Help/CopySupportInfoButton.h"
#include "Help/LicensesSheet.h"
#include "Help/SupportInfoSheet.h"
#include "Help/WendlowAboutView.h"
#include "Services/Permissions.h"
#include "Services/Updater.h"
#include "Store/Defaults.h"
#include "Surfaces/ExplainedRow.h"
#include "Surfaces/HelpLink.h"
#include "Surfaces/ReduceMotion.h"
#include "Surfaces/Switch.h"
#include "TestEnvironment.h"
#include "TextKit/AppVersion.h"
#include "TextKit/SupportInfo.h"
#include "ToolTipText.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <optional>

// Lets a test data column hold a choice that may be absent, which a plain bool could not tell
// apart from "off".
Q_DECLARE_METATYPE(std::optional<bool>)

class TestAboutPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<Permissions> m_permissions;

private Q_SLOTS:
    void initTestCase()
    {
        ReduceMotion::setForTesting(true);
        // The pages of all tests share this object. Its reader returns a default-constructed
        // reading instead of asking the desktop, so the permission shown in the support info does
        // not depend on the machine running the test.
        m_permissions = std::make_unique<Permissions>([] { return Permissions::Reading{}; });
    }

    // Qt Test calls this before each test function and again before each data row. The rows
    // without an address write nothing, so they rely on the address of the row before being
    // removed here.
    void init()
    {
        for (const QString &key : {Updater::automaticChecksKey, Updater::feedAddressKey, WendlowAboutView::anchorKey})
            Defaults::shared().remove(key);
    }

    void theSwitchReadsTheUpdaterAndWritesOnlyChanges()
    {
        // Without an address the switch is disabled, and the click below would change nothing.
        Defaults::shared().setString(Updater::feedAddressKey, u"https://updates.example.org/wendlow/feed.json"_qs);
        Updates::controller().setAutomaticallyChecksForUpdates(false);
        // Made after the two writes of the setup, so it counts only what the page does: nothing
        // while it is built, then one write for the click.
        QSignalSpy writes(&Defaults::shared(), &Defaults::changed);
        {
            WendlowAboutView page(*m_permissions);
            QVERIFY(!page.automaticSwitch()->isChecked());
            QVERIFY(writes.isEmpty());
            page.automaticSwitch()->click();
            QCOMPARE(Updates::controller().automaticallyChecksForUpdates(), true);
            QCOMPARE(writes.size(), 1);
        }
        // Changed elsewhere, it shows the next time the page is built.
        Updates::controller().setAutomaticallyChecksForUpdates(false);
        // The click stored true and the first page ended with its scope. The second page has to
        // show the false written since, which proves that the state comes from the updater and not
        // from an earlier page.
        WendlowAboutView again(*m_permissions);
        QVERIFY(!again.automaticSwitch()->isChecked());
    }

    void updateControls_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("toolTip");
        const QString none = Updater::noAddressText();
        const QString anyServer = u"When Wendlow opens, and once a day, it asks its update server whether a newer "
                                  "version is out, and tells you. It sends nothing about you or your words. Every "
                                  "update is free."_qs;
        QTest::addRow("no address") << QString() << false << anyServer << none;
        // Three spaces are stored, unlike in the row above, where the key stays unset. Both have
        // to count as no address.
        QTest::addRow("blank address") << u"   "_qs << false << anyServer << none;
        QTest::addRow("with address")
            << u"https://updates.example.org/feed.json"_qs << true
            << u"When Wendlow opens, and once a day, it asks updates.example.org whether a newer version is out, and "
               "tells you. It sends nothing about you or your words. Every update is free."_qs
            << u"Ask updates.example.org whether a newer Wendlow is out"_qs;
        // A name without a host still counts as an address, so the controls stay enabled. There is
        // no host to put into the sentences, which fall back to "its update server" instead of
        // leaving a gap.
        QTest::addRow("address without a host")
            << u"feed.json"_qs << true
            << u"When Wendlow opens, and once a day, it asks its update server whether a newer version is out, and "
               "tells you. It sends nothing about you or your words. Every update is free."_qs
            << u"Ask its update server whether a newer Wendlow is out"_qs;
    }

    void updateControls()
    {
        QFETCH(QString, address);
        QFETCH(bool, enabled);
        QFETCH(QString, explanation);
        QFETCH(QString, toolTip);
        // An empty address in the row means that the key is not written at all, so this tests a
        // missing value and not an empty one.
        if (!address.isEmpty())
            Defaults::shared().setString(Updater::feedAddressKey, address);
        WendlowAboutView page(*m_permissions);
        QCOMPARE(page.checkButton()->isEnabled(), enabled);
        QCOMPARE(page.automaticSwitch()->isEnabled(), enabled);
        QCOMPARE(page.updateRow()->explanationLabel()->text(), explanation);
        QCOMPARE(ToolTipText::shown(page.checkButton()->toolTip()), toolTip);
        QCOMPARE(page.updateRow()->titleLabel()->text(), u"Check for updates automatically"_qs);
        QCOMPARE(page.updateRow()->helpLink()->anchor(), u"wendlow-and-updates"_qs);
        QCOMPARE(page.automaticSwitch()->accessibleName(), u"Check for updates automatically"_qs);
        // The label was compared with this text above, so the check holds for the label too. Two
        // spaces in a row would be the trace of an empty value set into the sentence.
        QVERIFY(!explanation.contains(u"  "_qs));
        // The note has to exist exactly when the controls are disabled: a null pointer with an
        // address, a label without one.
        QCOMPARE(page.noAddressNote() != nullptr, !enabled);
    }

    // The update row's control is the switch of the Settings rows, of their size, as the note
    // without an address calls it.
    void theUpdateControlIsTheSettingsSwitch()
    {
        WendlowAboutView page(*m_permissions);
        // The cast gives null for a control of another class, so the check after it also proves
        // the type.
        auto *control = qobject_cast<Switch *>(page.updateRow()->control());
        QVERIFY(control);
        // Size hints need no layout, so the page can be compared with a fresh switch without being
        // shown.
        QCOMPARE(control->sizeHint(), Switch(u"Open at login"_qs).sizeHint());
        QVERIFY(control->isCheckable());
        QVERIFY(page.noAddressNote()->text().contains(u"The switch"_qs));
    }

    // The update card at the narrowest page of the smallest window and wider: every text whole,
    // the text column taking the stretch, "Check for Updates…" and the switch at the trailing
    // edge.
    void theUpdateCardAtEveryWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("address");
        QTest::addRow("520, with an address") << 520 << u"https://updates.example.org/feed.json"_qs;
        QTest::addRow("680, with an address") << 680 << u"https://updates.example.org/feed.json"_qs;
        QTest::addRow("900, with an address") << 900 << u"https://updates.example.org/feed.json"_qs;
        QTest::addRow("520, without an address") << 520 << QString();
        QTest::addRow("680, without an address") << 680 << QString();
    }

    void theUpdateCardAtEveryWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, address);
        if (!address.isEmpty())
            Defaults::shared().setString(Updater::feedAddressKey, address);
        // The address has to be stored before this line, as the page takes its texts and enabled
        // state from it while being built.
        WendlowAboutView page(*m_permissions);
        page.resize(width, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Retried because the layout may still settle after the window is exposed. On failure the
        // message lists the texts that are cut.
        QTRY_VERIFY2(CutText::described(&page).isEmpty(), qPrintable(CutText::described(&page).join(u'\n')));
        QWidget *card = page.section(u"updates"_qs);
        // Maps the control's right edge into the card and measures what is left: in a card 480
        // wide, an edge at 460 gives 20. The controls sit at different depths of the layout, so
        // their own x positions could not be compared.
        const auto trailingGap = [card](const QWidget *control) {
            return card->width() - control->mapTo(card, QPoint(control->width(), 0)).x();
        };
        // The card's content margin, nothing more.
        QCOMPARE(trailingGap(page.checkButton()), 20);
        QCOMPARE(trailingGap(page.automaticSwitch()), 20);
        // Beyond the margin, only the switch and one spacing may lie to the right of the text.
        // With a switch 40 wide and a spacing of 12, the label's gap is 72, and 72 - 20 = 52. A
        // larger gap would mean that the text column does not take the whole stretch.
        QCOMPARE(trailingGap(page.updateRow()->explanationLabel()) - 20,
                 page.automaticSwitch()->width() + page.updateRow()->layout()->spacing());
    }

    // Without an address the switch, disabled, shows what the user chose (on when never chosen),
    // and the note under it says why, so the two never contradict each other.
    void withoutAnAddressTheSwitchKeepsTheStoredChoice_data()
    {
        QTest::addColumn<std::optional<bool>>("stored");
        QTest::addColumn<bool>("checked");
        QTest::addRow("never chosen") << std::optional<bool>() << true;
        QTest::addRow("on") << std::optional(true) << true;
        QTest::addRow("off") << std::optional(false) << false;
    }

    void withoutAnAddressTheSwitchKeepsTheStoredChoice()
    {
        QFETCH(std::optional<bool>, stored);
        QFETCH(bool, checked);
        // With no stored choice the key stays missing, so the first row tests the default, which
        // is on.
        if (stored)
            Updates::controller().setAutomaticallyChecksForUpdates(*stored);
        // Watches the building of the page alone: showing the default must not store it, or "never
        // chosen" would turn into a choice.
        QSignalSpy writes(&Defaults::shared(), &Defaults::changed);
        WendlowAboutView page(*m_permissions);
        QCOMPARE(page.automaticSwitch()->isChecked(), checked);
        QVERIFY(!page.automaticSwitch()->isEnabled());
        QVERIFY(page.noAddressNote());
        QCOMPARE(page.noAddressNote()->text(),
                 u"This copy of Wendlow has no update address, so it cannot look for updates. The switch keeps your "
                 "choice for a copy that has one."_qs);
        QVERIFY(!page.updateRow()->explanationLabel()->text().contains(u"never"_qs));
        QVERIFY(writes.isEmpty());
    }

    void theVersionLineIsNeverBare_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("line");
        QTest::addRow("nothing") << QVariantMap() << u"Version unknown"_qs;
        // A build without a version keeps the word "Version" and its brackets, with no gap where
        // the number would stand.
        QTest::addRow("build only") << QVariantMap{{AppVersion::buildKey, u"41"_qs}} << u"Version (build 41)"_qs;
        QTest::addRow("version only") << QVariantMap{{AppVersion::versionKey, u"2.3"_qs}} << u"Version 2.3"_qs;
        // The commit is cut to its first seven characters, 9c1e07a55 to 9c1e07a, and shares the
        // brackets with the build and the note on uncommitted changes.
        QTest::addRow("whole") << QVariantMap{{AppVersion::versionKey, u"2.3"_qs}, {AppVersion::buildKey, u"41"_qs},
                                              {AppVersion::commitKey, u"9c1e07a55"_qs}, {AppVersion::dirtyKey, true}}
                               << u"Version 2.3 (build 41, 9c1e07a, uncommitted changes)"_qs;
    }

    void theVersionLineIsNeverBare()
    {
        QFETCH(QVariantMap, info);
        QFETCH(QString, line);
        // The line is made from the given values alone, so the cases need neither a page nor a
        // particular build of the program.
        QCOMPARE(WendlowAboutView::versionLine(AppVersion::fromInfo(info)), line);
    }

    void theTextsOfThePage()
    {
        WendlowAboutView page(*m_permissions);
        QCOMPARE(page.versionLabel()->text(), WendlowAboutView::versionLine(AppVersion::current()));
        QVERIFY(page.creditsLabel()->wordWrap());
        QCOMPARE(page.creditsLabel()->text(), WendlowAboutView::credits());
        // The comparison above takes both sides from credits() and would pass with any text. These
        // two checks pin the names and licenses that have to be in it.
        QVERIFY(WendlowAboutView::credits().contains(u"NVIDIA Parakeet (CC BY 4.0)"_qs));
        QVERIFY(WendlowAboutView::credits().contains(u"Qwen 3 (Apache 2.0)"_qs));
        QVERIFY(page.supportLink()->text().contains(u"href=\"mailto:"_qs + SupportInfo::supportAddress() + u'"'));
        QVERIFY(page.makerLink()->text().contains(u">pardu.com<"_qs));
        QCOMPARE(page.makerLink()->toolTip(), u"Open https://pardu.com in your browser"_qs);
        QCOMPARE(page.licensesButton()->toolTip(), u"The full license of every part Wendlow is built with"_qs);
        QCOMPARE(page.supportButton()->text(), u"Copy Support Info…"_qs);
    }

    void scrollToASection_data()
    {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<bool>("moves");
        QTest::addRow("a section of the page") << u"made-by"_qs << true;
        QTest::addRow("an id the page does not have") << u"nowhere"_qs << false;
    }

    void scrollToASection()
    {
        QFETCH(QString, anchor);
        QFETCH(bool, moves);
        WendlowAboutView page(*m_permissions);
        // Low enough for the content to overflow. If it fitted, the bar would stay at 0 and the
        // test could not tell a scroll from none.
        page.resize(600, 260);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = page.scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Written while the page is already showing, so the page has to notice the change and not
        // just read the key when built.
        Defaults::shared().setString(WendlowAboutView::anchorKey, anchor);
        // The page uses the request up by storing an empty string, which is not the same as
        // removing the key. Waiting for that also shows that an unknown id was handled, so the 0
        // expected below is not merely read too early.
        QTRY_COMPARE(Defaults::shared().string(WendlowAboutView::anchorKey), std::optional<QString>(QString()));
        if (moves)
            QCOMPARE(bar->value(), std::min(bar->maximum(), page.section(anchor)->y()));
        else
            QCOMPARE(bar->value(), 0);
    }

    void theSheetsItOpens()
    {
        QWidget window;
        // The window owns the page and deletes it when the test ends.
        auto *page = new WendlowAboutView(*m_permissions, &window);
        window.show();
        page->licensesButton()->click();
        LicensesSheet *licences = page->licensesSheet();
        QVERIFY(licences);
        QTRY_VERIFY(licences->isVisible());
        QVERIFY(licences->list()->count() > 10);
        // The first entry is chosen on opening, so the text beside the list is filled before
        // anything is clicked.
        QCOMPARE(licences->chosen(), std::optional<LicensesSheet::Entry>(licences->entries().first()));
        QVERIFY(!licences->text().isEmpty());
        licences->doneButton()->click();
        // The sheet may go only once events are processed, hence the retry. After this the local
        // pointer may dangle and must not be used.
        QTRY_COMPARE(page->licensesSheet(), nullptr);

        page->supportButton()->click();
        QVERIFY(page->supportButton()->sheet());
        QTRY_VERIFY(page->supportButton()->sheet()->isVisible());
        QCOMPARE(page->supportButton()->sheet()->info().accessibilityPermission, u"Off"_qs);
        page->supportButton()->sheet()->cancelButton()->click();
        // The button, not the page, keeps this sheet, and its pointer too has to return to null
        // after Cancel.
        QTRY_COMPARE(page->supportButton()->sheet(), nullptr);
    }
};

WENDLOW_TEST_MAIN_WITH(TestAboutPage, QApplication)
#include "tst_AboutPage.moc"
