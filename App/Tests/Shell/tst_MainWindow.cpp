// The main window on the test desktop: its first size and saved frame, the same window and
// page after closing, the page switch that keeps only the selected page, the help link, the
// welcome sheet rule and the taskbar states read back from the X server.
#include "ShellFixture.h"

#include "Defaults.h"
#include "DesktopTest.h"
#include "Help/HelpPageModel.h"
#include "Pages/BandTab.h"
#include "Pages/HelpLink.h"
#include "Pages/WendlowMainView.h"
#include "Setup/SetupWindow.h"
#include "Shell/DockIcon.h"
#include "Shell/MainWindow.h"
#include "Shell/X11WindowState.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTest>

using Page = WendlowMainView::Page;

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;

    std::unique_ptr<MainWindow> makeWindow()
    {
        return std::make_unique<MainWindow>(m_shell->environment(), &m_shell->actions());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        m_shell = std::make_unique<ShellFixture>();
    }

    void init()
    {
        for (const QString &key : {MainWindow::frameKey, WendlowMainView::selectedPageKey,
                                   WendlowMainView::welcomeShownKey, SetupWindow::setupCompleteKey, DockIcon::defaultsKey})
            Defaults::shared().remove(key);
        DockIcon::setTrayAvailableForTesting(std::nullopt);
    }

    void firstOpenIsCentredAtTheFirstSize()
    {
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window->view()->size(), MainWindow::firstSize(available));
        const QPoint centre = window->window()->geometry().center();
        QVERIFY(qAbs(centre.x() - available.center().x()) <= 2);
        QVERIFY(qAbs(centre.y() - available.center().y()) <= 30);
        QCOMPARE(window->view()->minimumSize(), QSize(680, 600));
        QCOMPARE(window->view()->shownPage(), Page::home);
    }

    void theSavedFrameWinsOnTheNextRun()
    {
        QRect moved;
        {
            auto first = makeWindow();
            first->show();
            QVERIFY(QTest::qWaitForWindowExposed(first->window()));
            first->window()->setGeometry(123, 145, 820, 700);
            QTRY_COMPARE(first->window()->geometry().size(), QSize(820, 700));
            moved = first->window()->geometry();
            first->window()->close();
        }
        auto second = makeWindow();
        second->show();
        QVERIFY(QTest::qWaitForWindowExposed(second->window()));
        QTRY_COMPARE(second->window()->geometry(), moved);
    }

    void closingKeepsTheWindowAndItsPage()
    {
        auto window = makeWindow();
        window->show(Page::history);
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QPointer<QMainWindow> frame = window->window();
        QPointer<WendlowMainView> view = window->view();
        frame->close();
        QTRY_VERIFY(!frame->isVisible());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QCOMPARE(window->window(), frame.data());
        QCOMPARE(window->view(), view.data());
        QCOMPARE(view->shownPage(), Page::history);
        QVERIFY(view->tab(Page::history)->isSelected());
    }

    void onlyTheSelectedPageExists()
    {
        auto window = makeWindow();
        window->show(Page::vocabulary);
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QPointer<QWidget> page = window->view()->currentPage();
        QVERIFY(page);
        window->show(Page::files);
        QTRY_VERIFY(!page);
        QCOMPARE(window->view()->shownPage(), Page::files);
        window->show(Page::vocabulary);
        QVERIFY(window->view()->currentPage() != nullptr);
        QCOMPARE(window->view()->tab(Page::files)->isSelected(), false);
        QCOMPARE(window->view()->tab(Page::vocabulary)->isSelected(), true);
    }

    void theStoredPageSwitchesFromAnywhere_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("Vocabulary") << u"Vocabulary"_qs << int(Page::vocabulary);
        QTest::newRow("About") << u"About"_qs << int(Page::about);
        QTest::newRow("another case") << u"settings"_qs << int(Page::home);
        QTest::newRow("no page") << u"Garden"_qs << int(Page::home);
    }

    void theStoredPageSwitchesFromAnywhere()
    {
        auto window = makeWindow();
        window->show(Page::history);
        QFETCH(QString, stored);
        QFETCH(int, shown);
        Defaults::shared().setString(WendlowMainView::selectedPageKey, stored);
        QCOMPARE(int(window->view()->shownPage()), shown);
        QVERIFY(window->view()->tab(Page(shown))->isSelected());
    }

    void aHelpLinkLeavesItsAnchorBeforeThePage()
    {
        // Connected before the window, so this sees each write before the page switch does.
        QStringList writes;
        QStringList anchorsSeenByThePage;
        const auto connection = connect(&Defaults::shared(), &Defaults::changed, this, [&](const QString &key) {
            writes << key;
            if (key == WendlowMainView::selectedPageKey)
                anchorsSeenByThePage << Defaults::shared().string(HelpPageModel::anchorKey).value_or(QString());
        });
        auto window = makeWindow();
        window->show(Page::vocabulary);
        writes.clear();
        anchorsSeenByThePage.clear();
        HelpLink link(u"exact-fixes-rules"_qs, u"Exact fixes"_qs);
        QCOMPARE(link.accessibleName(), u"Help for Exact fixes"_qs);
        QCOMPARE(link.toolTip(), u"Help for Exact fixes"_qs);
        link.click();
        disconnect(connection);
        QCOMPARE(writes.mid(0, 2), (QStringList{HelpPageModel::anchorKey, WendlowMainView::selectedPageKey}));
        QCOMPARE(anchorsSeenByThePage.value(0), u"exact-fixes-rules"_qs);
        QCOMPARE(window->view()->shownPage(), Page::help);
        QCOMPARE(Defaults::shared().string(HelpPageModel::anchorKey).value_or(u"unset"_qs), QString());
    }

    void theWelcomeSheet_data()
    {
        QTest::addColumn<bool>("setupComplete");
        QTest::addColumn<bool>("welcomeShown");
        QTest::addColumn<bool>("sheet");
        QTest::newRow("set up, welcome never finished") << true << false << true;
        QTest::newRow("set up, welcome finished") << true << true << false;
        QTest::newRow("not set up") << false << false << false;
    }

    void theWelcomeSheet()
    {
        QFETCH(bool, setupComplete);
        QFETCH(bool, welcomeShown);
        QFETCH(bool, sheet);
        Defaults::shared().setBool(SetupWindow::setupCompleteKey, setupComplete);
        Defaults::shared().setBool(WendlowMainView::welcomeShownKey, welcomeShown);
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QCOMPARE(window->view()->welcomeSheet() != nullptr, sheet);
    }

    void theTaskbarSwitchReachesTheWindowManager()
    {
        DockIcon::setTrayAvailableForTesting(true);
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        const QByteArray skip = "_NET_WM_STATE_SKIP_TASKBAR";
        QTRY_VERIFY(!X11WindowState::read(window->window()).contains(skip));
        DockIcon::setShown(false);
        QTRY_VERIFY(X11WindowState::read(window->window()).contains(skip));
        QVERIFY(X11WindowState::read(window->window()).contains("_NET_WM_STATE_SKIP_PAGER"));
        // Hidden and shown again: the state comes back with the window.
        window->window()->close();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QTRY_VERIFY(X11WindowState::read(window->window()).contains(skip));
        DockIcon::setShown(true);
        QTRY_VERIFY(!X11WindowState::read(window->window()).contains(skip));
        // Without a tray the entry always stays.
        DockIcon::setTrayAvailableForTesting(false);
        DockIcon::setShown(false);
        QTest::qWait(300);
        QVERIFY(!X11WindowState::read(window->window()).contains(skip));
    }
};

WENDLOW_TEST_MAIN_WITH(TestMainWindow, QApplication)
#include "tst_MainWindow.moc"
