// The Settings page in the test desktop: scrolling to a requested section, the history
// lifetime over a real store, the settings file's buttons, the appearance, opening at login
// through the real autostart folder, and the taskbar entry as the X server sees it.
#include "Services/AppTheme.h"
#include "Services/DockIcon.h"
#include "Services/OpenAtLogin.h"
#include "Services/X11WindowState.h"
#include "Settings/AppSection.h"
#include "Settings/CleanupAddOnSection.h"
#include "Settings/DictationSection.h"
#include "Settings/PrivacySection.h"
#include "Settings/SymbolLabel.h"
#include "Settings/TransferSection.h"
#include "Settings/WendlowSettingsView.h"
#include "SettingsFixture.h"
#include "Shell/FloatingButton.h"
#include "Store/Defaults.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContext.h"
#include "Surfaces/Confirmation.h"
#include "Surfaces/FilePanel.h"
#include "Surfaces/ReduceMotion.h"
#include "Surfaces/SegmentedControl.h"
#include "Surfaces/Switch.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Operates a settings page as a user would and compares three things: what the page shows, what
// the store holds, and what the system around it sees, such as the autostart file and the window's
// X11 state. Before each test init() clears the stored choices it depends on and makes a fixture,
// a cleanup object and a page, which are torn down in reverse. Tests that need another starting
// state write it to the store and call build() again, which stands for closing and reopening the
// page. The fixture answers confirmations and records the questions, and the file panel is
// answered in advance, so no dialog waits for a person.
constexpr int longWait = 10000;

// "xcb" is the name of Qt's X11 platform; on others there is no X server to ask for window state.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}


} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> m_fixture;
    // The page gets this as a bare pointer, so it must outlive the page.
    std::unique_ptr<Cleanup> m_cleanup;
    std::unique_ptr<WendlowSettingsView> m_page;
    // One folder for the whole run. The tests use different file names in it, and a file written
    // again is truncated when it is opened.
    QTemporaryDir m_files;

    // Makes a new page over the same fixture and store. Pointers to widgets of the previous page
    // are dangling afterwards and have to be fetched again.
    void build()
    {
        // Assigning the new page below would destroy the old one only after the new one was built,
        // and for a moment two pages would follow the same store.
        m_page.reset();
        WendlowSettingsView::Parts parts{m_fixture->context(), m_fixture->session().downloads(), m_fixture->hotkeys(),
                                         m_fixture->floatingButton(), m_cleanup.get()};
        // Answers from the fixture's set of installed models. The lambda goes through m_fixture,
        // so the page must be gone before the fixture is.
        parts.models.isDownloaded = [this](SpeechModel model) { return m_fixture->sessions().installed(model); };
        m_page = std::make_unique<WendlowSettingsView>(parts);
        m_page->resize(720, 560);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    QScrollBar *scrollBar() const { return m_page->scrollArea()->verticalScrollBar(); }

    // Stores a dictation dated back by the given age: 40 days becomes 40 × 86400 = 3456000 seconds
    // before now. Counting in UTC keeps clock changes out of the age.
    void addRecord(DictationStatus status, double ageDays)
    {
        Dictation::Fields fields;
        fields.text = QStringLiteral("dictated");
        fields.status = status;
        fields.date = QDateTime::currentDateTimeUtc().addSecs(qint64(-ageDays * 86400));
        m_fixture->context().insert(new Dictation(fields));
        QVERIFY(m_fixture->context().save());
    }

    // Describes each record as its status and age in days, such as "failed 90". Sorting makes the
    // result independent of the order in which the store returns them. A fetch that fails gives an
    // empty list, just like an empty store.
    QStringList records()
    {
        QStringList list;
        for (const Dictation *record : m_fixture->context().fetch<Dictation>().value_or(QList<Dictation *>()))
            list << record->statusRaw() + QLatin1Char(' ') + QString::number(record->date().daysTo(QDateTime::currentDateTimeUtc()));
        list.sort();
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The theme is shared by all tests, so it begins with a light desktop, the state
        // thePaletteFollowsTheAppearance() returns to.
        AppTheme::shared().setDesktopPrefersDark(false);
        AppTheme::shared().start();
    }

    void init()
    {
        // Removed before build(), because a page takes its first state from the store.
        for (const QString &key : {KeepHistory::defaultsKey, WendlowSettingsView::anchorKey, AppAppearance::defaultsKey,
                                   DockIcon::defaultsKey})
            Defaults::shared().remove(key);
        // Scrolling jumps instead of animating, except in the row of anchors() that turns this
        // off.
        ReduceMotion::setForTesting(true);
        // Drops the answer that an earlier taskbar test set for the tray.
        DockIcon::setTrayAvailableForTesting(std::nullopt);
        m_fixture = std::make_unique<SettingsFixture>();
        m_cleanup = m_fixture->makeCleanup();
        FilePanel::clearNextAnswer();
        build();
    }

    void cleanup()
    {
        // The page uses both of the others, so it goes first, and the fixture goes last.
        m_page.reset();
        m_cleanup.reset();
        m_fixture.reset();
        // The entry is a real file that outlives the page, so it is removed even when a test
        // stopped halfway.
        QFile::remove(OpenAtLogin::entryPath());
    }

    void anchors_data()
    {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("whileShown");
        // "whileShown" picks the moment of the request: before a page is opened, or while one is
        // already open and has to notice the change.
        QTest::newRow("cleanup, on opening") << "cleanup" << true << false;
        QTest::newRow("speech, animated") << "speech" << false << false;
        QTest::newRow("cleanup, written while shown") << "cleanup" << true << true;
        QTest::newRow("no such section") << "privacy" << true << false;
    }

    // The requested section comes to the top and the key is cleared; an unknown one is only cleared.
    void anchors()
    {
        QFETCH(QString, anchor);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, whileShown);
        ReduceMotion::setForTesting(reduceMotion);
        if (whileShown) {
            // Nothing is rebuilt here, so only the open page's own reaction to the changed key can
            // scroll it.
            Defaults::shared().setString(WendlowSettingsView::anchorKey, anchor);
        } else {
            Defaults::shared().setString(WendlowSettingsView::anchorKey, anchor);
            build();
        }
        // A request that was handled leaves an empty string under the key, not a missing key.
        QTRY_COMPARE_WITH_TIMEOUT(Defaults::shared().string(WendlowSettingsView::anchorKey), std::optional<QString>(QString()), longWait);
        SettingsSection *target = m_page->section(anchor);
        if (!target) {
            QCOMPARE(scrollBar()->value(), 0);
            return;
        }
        // A section already at the top would make the next comparison pass without any scrolling.
        QVERIFY(m_page->scrollPosition(target) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(scrollBar()->value(), m_page->scrollPosition(target), longWait);
        // Measures where the section really ended up, without relying on scrollPosition(): its top
        // edge may be at most 24 pixels below the top of the visible area.
        const int top = target->mapTo(m_page->scrollArea()->viewport(), QPoint(0, 0)).y();
        QVERIFY2(top >= 0 && top <= 24, qPrintable(QString::number(top)));

        // Opened again later, the page starts at the top.
        build();
        // Waits twice the delay before a requested scroll, so a request that was wrongly kept
        // would have moved the page by now.
        QTest::qWait(WendlowSettingsView::anchorDelayMs * 2);
        QCOMPARE(scrollBar()->value(), 0);
    }

    void keepHistory_data()
    {
        // "from" and "after" are stored values, "choice" is the label picked, and an empty
        // "question" means that none may be asked. "confirm" therefore has no effect in the rows
        // without a question.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("after");
        QTest::newRow("shorter asks; Delete applies") << "forever" << "30 days" << true << "Delete dictations older than 30 days?" << "30days";
        // The refused case: 7 days is shorter than forever, the question comes, and the stored
        // value stays "forever".
        QTest::newRow("shorter asks; Cancel keeps") << "forever" << "7 days" << false << "Delete dictations older than 7 days?" << "forever";
        QTest::newRow("longer applies at once") << "7days" << "30 days" << false << "" << "30days";
        QTest::newRow("off asks its own question") << "1day" << "Off" << true << "Turn off history and delete all saved dictations?" << "off";
        QTest::newRow("from off everything applies at once") << "off" << "1 day" << false << "" << "1day";
        QTest::newRow("the same lifetime applies at once") << "7days" << "7 days" << false << "" << "7days";
    }

    void keepHistory()
    {
        QFETCH(QString, from);
        QFETCH(QString, choice);
        QFETCH(bool, confirm);
        QFETCH(QString, question);
        QFETCH(QString, after);
        Defaults::shared().setString(KeepHistory::defaultsKey, from);
        build();
        // Set before the choice, since the question is asked and answered while choose() runs.
        m_fixture->confirm = confirm;
        SettingsFixture::choose(m_page->privacy()->picker(), choice);
        QCOMPARE(m_fixture->asked.isEmpty() ? QString() : m_fixture->asked.first().title, question);
        if (!question.isEmpty()) {
            QCOMPARE(m_fixture->asked.first().message, QStringLiteral("This can’t be undone."));
            QCOMPARE(m_fixture->asked.first().action, QStringLiteral("Delete"));
        }
        // Reads the raw string through a QSettings of its own, so the comparison does not go
        // through the code that wrote it.
        QSettings file(Defaults::shared().fileName(), QSettings::IniFormat);
        QCOMPARE(file.value(KeepHistory::defaultsKey).toString(), after);
        // After a cancelled question the picker has to return as well: it shows the label of
        // "forever" again, not "7 days".
        QCOMPARE(m_page->privacy()->picker()->currentText(), KeepHistory::fromRaw(after)->label());
    }

    // Delete sweeps at once: old typed and cancelled dictations go, failed ones stay.
    void deleteSweepsTheStore()
    {
        // Four records that tell age and status apart: one typed on each side of 30 days, a failed
        // one far beyond it, and a cancelled one well within it.
        addRecord(DictationStatus::typed, 40);
        addRecord(DictationStatus::typed, 3);
        addRecord(DictationStatus::failed, 90);
        addRecord(DictationStatus::cancelled, 2);
        m_fixture->confirm = true;
        SettingsFixture::choose(m_page->privacy()->picker(), QStringLiteral("30 days"));
        // "typed 40" is too old and goes. The cancelled record goes although it is just 2 days
        // old, so its status decides and not its age.
        QCOMPARE(records(), (QStringList{"failed 90", "typed 3"}));
        SettingsFixture::choose(m_page->privacy()->picker(), QStringLiteral("Off"));
        // Off also takes the typed record of 3 days, and still leaves the failed one.
        QCOMPARE(records(), QStringList{"failed 90"});
    }

    // An import shows its words as plain text, reloads what it changed, and asks before a
    // shorter lifetime deletes anything.
    void importReloadsAndAsks()
    {
        const QString path = m_files.filePath(QStringLiteral("in.wendlow.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each entry has its own check below: a lifetime shorter than the current one, two
        // different sounds, and a mouse hotkey with markup in its label.
        file.write(QJsonDocument(QJsonObject{{"format", "wendlow-settings"}, {"version", 1}, {"keepHistory", "1day"},
                                             {"sounds", QJsonObject{{"start", "bell"}, {"stop", "pop"}}},
                                             {"hotkey", QJsonObject{{"mode", "tap"}, {"label", "<b>Pedal</b>"}, {"kind", "mouse"},
                                                                    {"key", "button-1"}}}})
                       .toJson());
        file.close();
        FilePanel::setNextAnswer({QUrl::fromLocalFile(path)});
        QTest::mouseClick(m_page->transfer()->importButton(), Qt::LeftButton);
        QLabel *message = m_page->transfer()->messageLabel();
        QVERIFY(message->isVisible());
        // The label comes from the file, and as rich text its <b> would be taken as formatting
        // instead of being shown.
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QVERIFY(message->text().contains(QStringLiteral("Your hotkey (<b>Pedal</b>) has no match")));
        QCOMPARE(m_fixture->asked.size(), 1);
        QCOMPARE(m_fixture->asked[0].title, QStringLiteral("Delete dictations older than 1 day?"));
        // The question was not confirmed, so the shorter lifetime from the file is not stored,
        // while the rest of the import stands.
        QCOMPARE(KeepHistory::current(), KeepHistory(KeepHistory::forever));
        QCOMPARE(m_page->dictation()->soundPicker()->currentText(), QStringLiteral("Bell"));
        // The file names "bell" for start and "pop" for stop, so the page has to show that they
        // differ.
        QVERIFY(m_page->dictation()->differentStop());
        // The mode is taken over although the hotkey beside it was refused.
        QCOMPARE(m_page->dictation()->modePicker()->currentText(), QStringLiteral("Tap"));

        // A cancelled panel keeps the words shown before.
        const QString shown = message->text();
        // An empty list of files stands for a cancelled panel. It is set again before the next
        // click, one answer for each panel.
        FilePanel::setNextAnswer({});
        QTest::mouseClick(m_page->transfer()->exportButton(), Qt::LeftButton);
        FilePanel::setNextAnswer({});
        QTest::mouseClick(m_page->transfer()->importButton(), Qt::LeftButton);
        QCOMPARE(message->text(), shown);
        FilePanel::setNextAnswer({QUrl::fromLocalFile(m_files.filePath(QStringLiteral("out.wendlow.json")))});
        QTest::mouseClick(m_page->transfer()->exportButton(), Qt::LeftButton);
        QCOMPARE(message->text(), SettingsTransfer::savedText(QStringLiteral("out.wendlow.json")));
    }

    // After an import the floating button's switch is stored again as the Bool it reads, so
    // that everything following the key hears of it.
    void anImportStoresTheFloatingButtonsSwitchAgain_data()
    {
        // An empty optional means that the key is removed, which is not the same as a stored text
        // that cannot be read as a Bool.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("missing reads as on") << std::optional<QString>() << true;
        QTest::newRow("unreadable reads as on") << std::optional<QString>(u"maybe"_qs) << true;
        QTest::newRow("off stays off") << std::optional<QString>(u"false"_qs) << false;
    }

    void anImportStoresTheFloatingButtonsSwitchAgain()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, on);
        Defaults &defaults = Defaults::shared();
        if (stored)
            defaults.setString(FloatingButton::enabledKey, *stored);
        else
            defaults.remove(FloatingButton::enabledKey);
        // Built after the key is written, so the page starts from the row's value.
        build();
        const QString path = m_files.filePath(QStringLiteral("plain.wendlow.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file says nothing of the floating button, so a change of its key can only come from
        // the import storing it again.
        file.write(QJsonDocument(QJsonObject{{"format", "wendlow-settings"}, {"version", 1}}).toJson());
        file.close();
        FilePanel::setNextAnswer({QUrl::fromLocalFile(path)});
        // Starts listening after the setup has written the key, so that write is not counted.
        QSignalSpy changed(&defaults, &Defaults::changed);
        QTest::mouseClick(m_page->transfer()->importButton(), Qt::LeftButton);
        // Looks for this key among the signals, since an import may change others too.
        QVERIFY(changed.contains(QVariantList{FloatingButton::enabledKey}));
        // For "maybe" this shows the text replaced by a real true; before the import it only read
        // as on.
        QCOMPARE(defaults.boolValue(FloatingButton::enabledKey), std::optional<bool>(on));
        QCOMPARE(m_page->dictation()->floatingSwitch()->isChecked(), on);
        // init() does not clear this key, so the test removes it for those that follow.
        defaults.remove(FloatingButton::enabledKey);
    }

    void theAutostartEntryComesAndGoes()
    {
        // Valid until build() is called below, which is why the last check fetches the switch
        // again.
        Switch *login = m_page->app()->openAtLoginSwitch();
        QVERIFY(!login->isChecked());
        login->click();
        // The switch, the file and OpenAtLogin are asked separately: a switch that only changed
        // its looks would pass the first check alone.
        QVERIFY(login->isChecked());
        QVERIFY(QFile::exists(OpenAtLogin::entryPath()));
        QVERIFY(OpenAtLogin::isEnabled());
        QVERIFY(!m_page->app()->loginRefusedLabel()->isVisible());
        login->click();
        QVERIFY(!login->isChecked());
        QVERIFY(!OpenAtLogin::isEnabled());

        // A page opened later reads the entry.
        QVERIFY(OpenAtLogin::set(true));
        build();
        QVERIFY(m_page->app()->openAtLoginSwitch()->isChecked());
    }

    // When the entry cannot be written the switch falls back and says so, without a button.
    void aRefusedAutostartEntrySaysSo()
    {
        // Puts a plain file where the autostart folder belongs. No entry can be created inside a
        // file, so the write fails whatever rights the user has.
        const QString folder = QFileInfo(OpenAtLogin::entryPath()).path();
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Switch *login = m_page->app()->openAtLoginSwitch();
        login->click();
        // The click turned the switch on; it is off again because the entry could not be written.
        QVERIFY(!login->isChecked());
        SymbolLabel *refused = m_page->app()->loginRefusedLabel();
        QVERIFY(refused->isVisible());
        QCOMPARE(refused->text(), AppSection::loginRefusedText());
        QVERIFY(refused->findChildren<QAbstractButton *>().isEmpty());
        // cleanup() removes only the entry, so the blocking file has to go here or later tests
        // could not create the folder.
        QFile::remove(folder);
    }

    void thePaletteFollowsTheAppearance_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<bool>("dark");
        // "dark" is the expected result. An explicit Light or Dark wins over the desktop, and only
        // System follows it.
        QTest::newRow("Dark") << "Dark" << false << true;
        QTest::newRow("Light on a dark desktop") << "Light" << true << false;
        QTest::newRow("System on a dark desktop") << "System" << true << true;
        QTest::newRow("System on a light desktop") << "System" << false << false;
    }

    void thePaletteFollowsTheAppearance()
    {
        QFETCH(QString, segment);
        QFETCH(bool, desktopDark);
        QFETCH(bool, dark);
        AppTheme::shared().setDesktopPrefersDark(desktopDark);
        SegmentedControl *picker = m_page->app()->appearancePicker();
        // The list repeats the order of the segments, so "Dark" is index 2. A change of order in
        // the control has to be made here too.
        const int index = QStringList({"System", "Light", "Dark"}).indexOf(segment);
        QTest::mouseClick(picker->segment(index), Qt::LeftButton);
        QCOMPARE(picker->current(), index);
        QCOMPARE(AppAppearance::current().label(), segment);
        QCOMPARE(AppTheme::shared().isDark(), dark);
        // Lightness runs from 0 to 255, so a window colour under 128 counts as dark. This checks
        // the colours really in use, not just the theme's flag.
        QCOMPARE(qApp->palette().color(QPalette::Window).lightness() < 128, dark);
        // Polled, as the page may take over the application's palette a little later.
        QTRY_COMPARE(m_page->palette().color(QPalette::Window), qApp->palette().color(QPalette::Window));
        // Theme and appearance are shared by the whole process and would carry over into the next
        // row.
        AppTheme::shared().setDesktopPrefersDark(false);
        AppAppearance::setCurrent(AppAppearance::system);
    }

    void theTaskbarEntryAsTheXServerSeesIt()
    {
        if (!onX11())
            QSKIP("needs the X server of scripts/desktop-session");
        // Set before build(), so the new page finds a tray and lets the switch be used.
        DockIcon::setTrayAvailableForTesting(true);
        build();
        Switch *taskbar = m_page->app()->taskbarSwitch();
        QVERIFY(taskbar->isEnabled());
        QVERIFY(taskbar->isChecked());
        // The window manager's standard state for a window without a taskbar entry.
        const QByteArray skip("_NET_WM_STATE_SKIP_TASKBAR");
        QVERIFY(!X11WindowState::read(m_page.get()).contains(skip));
        taskbar->click();
        QCOMPARE(Defaults::shared().boolValue(DockIcon::defaultsKey), std::optional(false));
        // Polled, because the window manager applies the state in its own time after the click.
        QTRY_VERIFY_WITH_TIMEOUT(X11WindowState::read(m_page.get()).contains(skip), longWait);
        QVERIFY(X11WindowState::read(m_page.get()).contains("_NET_WM_STATE_SKIP_PAGER"));
        // Leaving the taskbar must not hide the window itself.
        QVERIFY(m_page->isVisible());
        taskbar->click();
        QTRY_VERIFY_WITH_TIMEOUT(!X11WindowState::read(m_page.get()).contains(skip), longWait);

        // Without a tray the entry is the way back to the window: kept on, not switchable.
        DockIcon::setTrayAvailableForTesting(false);
        // Off is stored although there is no tray, so a page that simply showed the stored value
        // would fail the next check.
        Defaults::shared().setBool(DockIcon::defaultsKey, false);
        build();
        QVERIFY(m_page->app()->taskbarSwitch()->isChecked());
        QVERIFY(!m_page->app()->taskbarSwitch()->isEnabled());
    }

    // Without a tray the taskbar switch stays on, and the reason stands under its row.
    void theTaskbarRowSaysWhyItStaysOn_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("with a tray") << true;
        QTest::newRow("without a tray") << false;
    }

    void theTaskbarRowSaysWhyItStaysOn()
    {
        QFETCH(bool, tray);
        DockIcon::setTrayAvailableForTesting(tray);
        build();
        AppSection *app = m_page->app();
        // The tray alone decides whether the switch can be used, so the row's value is also the
        // expected one.
        QCOMPARE(app->taskbarSwitch()->isEnabled(), tray);
        SymbolLabel *reason = app->noTrayLabel();
        // Asks whether the label would show within the page; its text is set in both cases, so
        // only this tells them apart.
        QCOMPARE(reason->isVisibleTo(m_page.get()), !tray);
        QCOMPARE(reason->text(), AppSection::noTrayText());
        // With a tray the label is hidden and has no position worth measuring.
        if (tray)
            return;
        m_page->scrollArea()->ensureWidgetVisible(reason);
        QTRY_VERIFY(reason->isVisible());
        // The row is the switch's parent widget, so a layout that wraps the switch in another
        // widget changes what is measured here.
        QWidget *row = app->taskbarSwitch()->parentWidget();
        // Row and label may have different parents, so both are mapped to the page before they are
        // compared.
        const QRect rowArea(row->mapTo(m_page.get(), QPoint(0, 0)), row->size());
        const QRect reasonArea(reason->mapTo(m_page.get(), QPoint(0, 0)), reason->size());
        // QRect::bottom() is the last row of pixels inside: a row at y 100 with height 40 ends at
        // 139, so the label may start at 140 or lower.
        QVERIFY2(reasonArea.top() > rowArea.bottom(), "the reason is not under the row");
        // Wrapped text needs more height the narrower it is; at its present width the label must
        // be tall enough to show every line.
        QVERIFY(reason->textLabel()->height() >= reason->textLabel()->heightForWidth(reason->textLabel()->width()));
    }
};

WENDLOW_TEST_MAIN_WITH(TestSettingsPage, QApplication)
#include "tst_SettingsPage.moc"
