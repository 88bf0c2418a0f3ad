// The main window on the test desktop: its first size and saved frame, its first frame inside the
// work area of desktops with panels, the same window and page after closing, the page switch that
// keeps only the selected page, the tabs at the smallest width, the portrait behind Home, the help
// link, the welcome sheet and the taskbar states read back from the X server.
#include "ShellFixture.h"

#include "DesktopTest.h"
#include "DesktopWindows.h"
#include "Pages/WendlowHomeView.h"
#include "PrivateDesktop.h"
#include "Services/DockIcon.h"
#include "Services/SharedSettings.h"
#include "Services/X11WindowState.h"
#include "Setup/WelcomeSheet.h"
#include "Shell/BandTab.h"
#include "Shell/MainWindow.h"
#include "Shell/MainWindowPlacement.h"
#include "Shell/WendlowMainView.h"
#include "Store/Defaults.h"
#include "Surfaces/HelpLink.h"
#include "Surfaces/MainPages.h"
#include "Surfaces/TikoPortrait.h"
#include "TestEnvironment.h"
#include "ToolTipText.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>

using Page = MainPages::Page;

namespace {

// Set in a child run of this test on a private desktop.
constexpr char privateDesktopVariable[] = "WENDLOW_TEST_ON_PRIVATE_DESKTOP";

// Text for failure messages only, as position and then size: QRect(579, 68, 762, 992) reads
// "579,68 762×992".
QString describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3×%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Compares channel by channel with a tolerance of 2 and leaves alpha out: 100 and 102 count as the
// same, 100 and 103 do not. The portrait test uses it both to drop pixels too faint to tell from
// the background and to match the grabbed pixels with the expected ones.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

} // namespace

// Qt Test calls the private slots in order, with init() before each data row, and feeds a slot
// from the one of the same name ending in _data. The shell fixture is built once and shared by all
// tests, so what one test leaves in the shared defaults reaches the next unless init() removes it.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;

    // Each call builds a new main window on the one shared environment, and the caller owns it.
    // Calling it twice in a test therefore stands for two runs of the program over the same stored
    // defaults. It needs m_shell, which initTestCase() sets.
    std::unique_ptr<MainWindow> makeWindow()
    {
        return std::make_unique<MainWindow>(m_shell->environment(), &m_shell->actions());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip here skips every test of the class, so no test function runs with m_shell still
        // null.
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        m_shell = std::make_unique<ShellFixture>();
    }

    void init()
    {
        // A saved frame, a stored page or a finished welcome from an earlier test would change how
        // the next window opens, so each row begins with these keys absent, not merely set to
        // false.
        for (const QString &key : {MainWindow::frameKey, MainPages::selectedPageKey,
                                   SharedSettings::welcomeShownKey, SharedSettings::setupCompleteKey, DockIcon::defaultsKey,
                                   WendlowHomeView::goodToKnowDismissedKey, WendlowHomeView::howToOpenKey})
            Defaults::shared().remove(key);
        DockIcon::setTrayAvailableForTesting(std::nullopt);
    }

    // The content gets the first size in what the work area leaves beside the frame and the
    // menu bar, and the whole frame is centred.
    void firstOpenIsCentredAtTheFirstSize()
    {
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const DesktopWindows x;
        const unsigned long id = window->window()->winId();
        // The frame belongs to the window manager and may not be known yet when the window is
        // exposed, so it is polled for before the extents and the frame are dereferenced below.
        QTRY_VERIFY(x.frame(id).has_value());
        const QMargins extents = *x.frameExtents(id);
        // What the content cannot use: the frame on both sides, and in height the menu bar as
        // well, since the menu bar lies inside the window but outside the view.
        const QSize chrome(extents.left() + extents.right(),
                           extents.top() + extents.bottom() + window->window()->menuBar()->height());
        // The minimum is applied after the first size, so on a small work area the view's minimum
        // wins over the room that is left.
        QCOMPARE(window->view()->size(), MainWindow::firstSize(QRect(QPoint(), available.size() - chrome))
                                             .expandedTo(window->view()->minimumSizeHint()));
        const QPoint centre = x.frame(id)->center();
        // One pixel of slack, because an odd remainder cannot be halved: 5 spare pixels split into
        // 2 and 3.
        QVERIFY(qAbs(centre.x() - available.center().x()) <= 1);
        QVERIFY(qAbs(centre.y() - available.center().y()) <= 1);
        QVERIFY(window->view()->minimumSizeHint().width() >= 680);
        QCOMPARE(window->view()->minimumSizeHint().height(), 600);
        QCOMPARE(window->view()->shownPage(), Page::home);
    }

    // The first window is closed and destroyed before the second is made, so the second can know
    // the frame only from what was stored.
    void theSavedFrameWinsOnTheNextRun()
    {
        QRect moved;
        {
            auto first = makeWindow();
            first->show();
            QVERIFY(QTest::qWaitForWindowExposed(first->window()));
            first->window()->setGeometry(123, 145, 820, 700);
            // Only the size is awaited as asked. The position is read back on the next line,
            // because the window manager may place the window elsewhere than 123,145, and the
            // second window has to match where the first really was.
            QTRY_COMPARE(first->window()->geometry().size(), QSize(820, 700));
            moved = first->window()->geometry();
            first->window()->close();
        }
        auto second = makeWindow();
        second->show();
        QVERIFY(QTest::qWaitForWindowExposed(second->window()));
        QTRY_COMPARE(second->window()->geometry(), moved);
    }

    // The first frame as a rule: the content's size is worked out in what the frame and the menu
    // bar leave of the work area, never below the view's minimum, and the frame is centred.
    void theFirstFrameRule_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("content");
        // Frame extents 1, 21, 1, 1 (left, top, right, bottom) and a menu bar 24 high.
        QTest::newRow("1920×1032 under a top panel") << QRect(0, 48, 1920, 1032) << QSize(680, 600)
                                                    << QRect(579, 68, 762, 992) << QSize(760, 946);
        QTest::newRow("a tall screen: 1000 high at most") << QRect(0, 0, 1920, 1400) << QSize(680, 600)
                                                         << QRect(579, 177, 762, 1046) << QSize(760, 1000);
        QTest::newRow("a wide header sets the width") << QRect(0, 0, 1920, 1080) << QSize(790, 600)
                                                     << QRect(564, 20, 792, 1040) << QSize(790, 994);
        QTest::newRow("larger than the work area: its corner stays inside")
            << QRect(0, 27, 1024, 573) << QSize(761, 600) << QRect(130, 27, 763, 646) << QSize(761, 600);
    }

    // The pure calculation, with no window involved. Extents and menu bar take 2 of the width and
    // 22 + 24 = 46 of the height. In the first row 1032 - 46 leaves 986 and the content gets 946;
    // the frame is then 946 + 46 = 992 high and starts at 48 + (1032 - 992) / 2 = 68. In the last
    // row the minimum of 600 needs a frame 646 high in an area of 573, so it starts at the area's
    // top, 27.
    void theFirstFrameRule()
    {
        QFETCH(QRect, workArea);
        QFETCH(QSize, minimum);
        QFETCH(QRect, frame);
        QFETCH(QSize, content);
        const QMargins extents(1, 21, 1, 1);
        const auto placement = MainWindowPlacement::first(workArea, extents, 24, minimum);
        QCOMPARE(placement.frame, frame);
        QCOMPARE(placement.content, content);
        // The client area is the frame without its extents and still holds the menu bar: for the
        // first row 760×970, which is 24 higher than the content.
        QCOMPARE(placement.client, frame.marginsRemoved(extents));
    }

    // The whole first frame, title bar and menu bar included, lies inside the work area the window
    // manager publishes, centred in it; one larger than the work area keeps its corner inside.
    void theFirstFrameFitsTheWorkArea_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("topBar");
        QTest::addColumn<int>("bottomPanel");
        QTest::newRow("1920×1080, no panel") << QSize(1920, 1080) << 0 << 0;
        QTest::newRow("1920×1080, bottom panel") << QSize(1920, 1080) << 0 << 48;
        QTest::newRow("1366×768, top bar and bottom panel") << QSize(1366, 768) << 27 << 40;
        QTest::newRow("1024×600, top bar") << QSize(1024, 600) << 27 << 0;
    }

    // Runs in two roles. Without the variable, the test is the parent: it sets up a private
    // desktop for the row, runs this same executable there for that one row, and judges its exit
    // and output. With the variable set it is the child, which opens the window and measures it.
    void theFirstFrameFitsTheWorkArea()
    {
        // The variable is also what ends the recursion: the child finds it set and goes straight
        // to the measuring part.
        if (!qEnvironmentVariableIsSet(privateDesktopVariable)) {
            // Run this row again, in a child on a desktop of that size with those panels.
            QFETCH(QSize, screen);
            QFETCH(int, topBar);
            QFETCH(int, bottomPanel);
            PrivateDesktop desktop(screen);
            QVERIFY(desktop.start());
            if (topBar)
                QVERIFY(desktop.addPanel(Qt::TopEdge, topBar));
            if (bottomPanel)
                QVERIFY(desktop.addPanel(Qt::BottomEdge, bottomPanel));
            QProcessEnvironment environment = desktop.environment();
            environment.insert(QString::fromLatin1(privateDesktopVariable), u"1"_qs);
            QProcess child;
            child.setProcessEnvironment(environment);
            // Both channels are joined so that the child's failure text, wherever it was written,
            // appears in the parent's message.
            child.setProcessChannelMode(QProcess::MergedChannels);
            // Qt Test takes "function:row" as an argument and runs only that row, so the tag has
            // to be passed on unchanged.
            const QString function = QStringLiteral("theFirstFrameFitsTheWorkArea:") + QString::fromUtf8(QTest::currentDataTag());
            child.start(QCoreApplication::applicationFilePath(), {function});
            QVERIFY(child.waitForFinished(120000));
            const QString output = QString::fromUtf8(child.readAll());
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
            // An exit code of 0 is not enough, because a skipped run also ends with 0;
            // initTestCase() skips when it finds no test desktop. The PASS line shows that the row
            // was really carried out.
            QVERIFY2(output.contains(u"PASS   : TestMainWindow::theFirstFrameFitsTheWorkArea("_qs), qPrintable(output));
            return;
        }

        const DesktopWindows x;
        const auto area = x.workArea();
        QVERIFY(area);
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        const unsigned long id = window->window()->winId();
        // Reads the frame anew on each call, so polling follows the window manager as it moves the
        // window. Each direction is judged alone: where the frame fits it must lie inside and be
        // centred within a pixel, and where it is larger its left or top edge must sit on the work
        // area's. With a 27 pixel bar on 1024×600 only 573 remain, less than the minimum height,
        // so there the top must be exactly the area's top.
        const auto placed = [&] {
            const auto frame = x.frame(id);
            if (!frame)
                return false;
            const bool across = frame->width() > area->width()
                ? frame->left() == area->left()
                : frame->left() >= area->left() && frame->right() <= area->right()
                    && qAbs(frame->center().x() - area->center().x()) <= 1;
            const bool down = frame->height() > area->height()
                ? frame->top() == area->top()
                : frame->top() >= area->top() && frame->bottom() <= area->bottom()
                    && qAbs(frame->center().y() - area->center().y()) <= 1;
            return across && down;
        };
        // The message may be built while no frame is known, hence the empty rectangle as a
        // fallback.
        QTRY_VERIFY2(placed(), qPrintable(u"frame "_qs + describe(x.frame(id).value_or(QRect())) + u", work area "_qs
                                          + describe(*area) + u", screen "_qs + describe(x.screen())));
        // Fitting the work area must not be bought by shrinking the view below its minimum.
        QVERIFY(window->view()->width() >= WendlowMainView::minimumWidth);
        QVERIFY(window->view()->height() >= WendlowMainView::minimumHeight);
    }

    // At the smallest width the window allows, every tab of the header shows its whole title.
    void atTheSmallestWidthEveryTabIsWhole()
    {
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QMainWindow *frame = window->window();
        WendlowMainView *view = window->view();
        // A width of 1 is below any the window allows, so the resize ends at its minimum width.
        // Both the window and the view inside it are awaited, since the tabs are only laid out for
        // that width once the view has it too.
        frame->resize(1, frame->height());
        QTRY_COMPARE(frame->width(), frame->minimumWidth());
        QTRY_COMPARE(view->width(), view->minimumSizeHint().width());
        QVERIFY(view->width() >= WendlowMainView::minimumWidth);
        for (const Page page : MainPages::all()) {
            BandTab *tab = view->tab(page);
            const QRect drawn(tab->mapTo(view, QPoint()), tab->size());
            // Two ways to lose part of a title: the tab is squeezed below its size hint, or it
            // keeps its width but runs past the edge of the view. Hence both conditions.
            QVERIFY2(tab->width() >= tab->sizeHint().width() && view->rect().contains(drawn),
                     qPrintable(QStringLiteral("%1: drawn %2, wants %3 wide, view %4 wide")
                                    .arg(tab->text(), describe(drawn))
                                    .arg(tab->sizeHint().width())
                                    .arg(view->width())));
        }
    }

    // The faint portrait in the bottom-trailing corner shows through Home's background, and on no
    // other page: the pixels of the view's bottom margin are compared with the portrait painted
    // on the window colour alone.
    void thePortraitShowsBehindHomeOnly_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("portrait");
        QTest::newRow("Home") << int(Page::home) << true;
        QTest::newRow("History") << int(Page::history) << false;
        QTest::newRow("Help") << int(Page::help) << false;
    }

    // Paints a reference image of the portrait on the plain window colour, picks the pixels where
    // the portrait visibly differs from that colour, and counts how many of them the grabbed view
    // shows alike. Home must show nearly all of them, the other pages none.
    void thePortraitShowsBehindHomeOnly()
    {
        QFETCH(int, page);
        QFETCH(bool, portrait);
        // A short Home, so its last card ends well above the corner.
        Defaults::shared().setBool(WendlowHomeView::goodToKnowDismissedKey, true);
        Defaults::shared().setBool(WendlowHomeView::howToOpenKey, false);
        auto window = makeWindow();
        window->show(Page(page));
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        WendlowMainView *view = window->view();
        const QImage grabbed = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor plain = view->palette().color(QPalette::Window);
        QImage expected(grabbed.size(), QImage::Format_RGB32);
        // Without the ratio the painter would work in device pixels: at a ratio of 2 the view's
        // rectangle would cover only a quarter of the image, and the portrait would not line up
        // with the grab.
        expected.setDevicePixelRatio(grabbed.devicePixelRatio());
        expected.fill(plain);
        {
            QPainter painter(&expected);
            TikoPortrait::paintBehind(painter, view->rect());
        }
        // The view's bottom margin under the portrait's left half.
        const qreal ratio = grabbed.devicePixelRatio();
        int drawn = 0, seen = 0;
        // Pixel coordinates are device pixels, so the logical bounds are multiplied by the ratio.
        // For a view 760 wide at a ratio of 1 this is x from 420 to 699 in the last 16 rows, 4480
        // pixels in all.
        for (int y = int((view->height() - 16) * ratio); y < grabbed.height(); ++y) {
            for (int x = int((view->width() - 340) * ratio); x < int((view->width() - 60) * ratio); ++x) {
                const QColor wanted = expected.pixelColor(x, y);
                if (near(wanted, plain))
                    continue;
                ++drawn;
                seen += near(grabbed.pixelColor(x, y), wanted) ? 1 : 0;
            }
        }
        // Guards the comparison itself: if the portrait covered nothing here, "none seen" would
        // hold on any page and prove nothing.
        QVERIFY2(drawn > 500, qPrintable(QStringLiteral("the portrait covers %1 pixels of the corner").arg(drawn)));
        const QString counts = QStringLiteral("%1 of %2 portrait pixels seen").arg(seen).arg(drawn);
        // Home may miss up to a tenth, so with 1000 drawn pixels at least 901 must match. On the
        // other pages a single match fails the row.
        if (portrait)
            QVERIFY2(seen > drawn * 9 / 10, qPrintable(counts));
        else
            QVERIFY2(seen == 0, qPrintable(counts));
    }

    void closingKeepsTheWindowAndItsPage()
    {
        auto window = makeWindow();
        window->show(Page::history);
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        // QPointers turn null if the objects are deleted, so the comparisons after reopening prove
        // that the same window and view survived and were not replaced.
        QPointer<QMainWindow> frame = window->window();
        QPointer<WendlowMainView> view = window->view();
        frame->close();
        QTRY_VERIFY(!frame->isVisible());
        // No page is named this time, so History can only come from what the window kept.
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
        // The pointer turns null once the old page is destroyed. This is polled, as the deletion
        // need not have happened by the time show() returns.
        QTRY_VERIFY(!page);
        QCOMPARE(window->view()->shownPage(), Page::files);
        window->show(Page::vocabulary);
        // Coming back needs a page to exist again. It is not compared with the first one, which is
        // gone.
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

    // Writes the key straight into the defaults, without going through the window, and compares at
    // once with no polling: the switch has to be done when setString() returns. Starting from
    // History makes the fall back to Home a real change. Names are matched with their case, so
    // "settings" leads to Home just like the unknown "Garden".
    void theStoredPageSwitchesFromAnywhere()
    {
        auto window = makeWindow();
        window->show(Page::history);
        QFETCH(QString, stored);
        QFETCH(int, shown);
        Defaults::shared().setString(MainPages::selectedPageKey, stored);
        QCOMPARE(int(window->view()->shownPage()), shown);
        QVERIFY(window->view()->tab(Page(shown))->isSelected());
    }

    // The Help page can jump to the right place only if the anchor is already stored when the page
    // switch arrives. The test records the order of the writes and the anchor's value at the
    // moment the selected page changes.
    void aHelpLinkLeavesItsAnchorBeforeThePage()
    {
        // Connected before the window, so this sees each write before the page switch does.
        QStringList writes;
        QStringList anchorsSeenByThePage;
        const auto connection = connect(&Defaults::shared(), &Defaults::changed, this, [&](const QString &key) {
            writes << key;
            if (key == MainPages::selectedPageKey)
                anchorsSeenByThePage << Defaults::shared().string(MainPages::helpAnchorKey).value_or(QString());
        });
        auto window = makeWindow();
        window->show(Page::vocabulary);
        // Opening Vocabulary may have written keys of its own; only the writes caused by the click
        // should count.
        writes.clear();
        anchorsSeenByThePage.clear();
        HelpLink link(u"exact-fixes-rules"_qs, u"Exact fixes"_qs);
        QCOMPARE(link.accessibleName(), u"Help for Exact fixes"_qs);
        QCOMPARE(ToolTipText::shown(link.toolTip()), u"Help for Exact fixes"_qs);
        link.click();
        // The lambda holds the two local lists by reference, while Defaults::shared() lives on
        // after this test.
        disconnect(connection);
        // Only the first two writes are fixed. Later ones are left open, since taking up the
        // anchor changes its key again.
        QCOMPARE(writes.mid(0, 2), (QStringList{MainPages::helpAnchorKey, MainPages::selectedPageKey}));
        QCOMPARE(anchorsSeenByThePage.value(0), u"exact-fixes-rules"_qs);
        QCOMPARE(window->view()->shownPage(), Page::help);
        // The anchor is used up: its key must still be present but hold an empty string. The
        // fallback "unset" makes a missing key fail instead of passing for an empty one.
        QCOMPARE(Defaults::shared().string(MainPages::helpAnchorKey).value_or(u"unset"_qs), QString());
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

    // The sheet is due only when setup is complete and the welcome is not finished. The rows
    // without it end early; the row with it goes on to check how the sheet is tied to its window,
    // its frame and its labels.
    void theWelcomeSheet()
    {
        QFETCH(bool, setupComplete);
        QFETCH(bool, welcomeShown);
        QFETCH(bool, sheet);
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, setupComplete);
        Defaults::shared().setBool(SharedSettings::welcomeShownKey, welcomeShown);
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QCOMPARE(window->view()->welcomeSheet() != nullptr, sheet);
        if (!sheet)
            return;
        // A window-modal sheet of the main window, shown whole: no label is cut, at the bottom
        // of the sheet or anywhere else.
        QWidget *shown = window->view()->welcomeSheet();
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QCOMPARE(shown->windowModality(), Qt::WindowModal);
        QCOMPARE(shown->windowHandle()->transientParent(), window->window()->windowHandle());
        // Of one size, with neither a minimise nor a maximise button.
        const DesktopWindows desktop;
        // Until the window manager's answer can be read, a default FrameOffers stands in, so the
        // polling goes on instead of dereferencing an empty value.
        QTRY_COMPARE(desktop.frameOffers(shown->winId()).value_or(FrameOffers()), FrameOffers::fixedDialog());
        for (QLabel *label : shown->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(shown) || label->text().isEmpty())
                continue;
            const QRect drawn(label->mapTo(shown, QPoint()), label->size());
            // The height a wrapped label needs depends on the width it was really given, which its
            // size hint does not take into account. A label on one line can use the hint.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            QVERIFY2(label->height() >= needed && shown->rect().contains(drawn),
                     qPrintable(QStringLiteral("“%1”: drawn %2, needs %3 high, sheet %4")
                                    .arg(label->text(), describe(drawn))
                                    .arg(needed)
                                    .arg(describe(shown->rect()))));
        }
    }

    // Until "Start Using Wendlow" is pressed, each new showing of the main window brings the
    // welcome sheet back, in front of it with the focus.
    void theWelcomeSheetComesBackUntilFinished_data()
    {
        QTest::addColumn<bool>("closeSheetFirst");
        QTest::newRow("window closed with the sheet open") << false;
        QTest::newRow("sheet closed, window opened anew at once") << true;
    }

    // Covers two ways of leaving the welcome unfinished: hiding the main window with the sheet
    // open, and closing the sheet just before. In both, the next showing must bring a visible
    // sheet that is active and stacked above its window.
    void theWelcomeSheetComesBackUntilFinished()
    {
        QFETCH(bool, closeSheetFirst);
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QPointer<WelcomeSheet> first = window->view()->welcomeSheet();
        QVERIFY(first);
        QTRY_VERIFY(first->isVisible());
        if (closeSheetFirst)
            first->reject();
        window->window()->hide();
        // The sheet goes with its window, unfinished.
        QTRY_VERIFY(!first || !first->isVisible());
        // Closing the sheet must not count as finishing the welcome. A key that was never written
        // reads as not finished.
        QVERIFY(!Defaults::shared().boolValue(SharedSettings::welcomeShownKey).value_or(false));
        // A closed sheet is deleted later; the window comes back before that, mapped anew as at
        // a launch, so that the focus the closed sheet hands back cannot land on it.
        if (closeSheetFirst)
            window->window()->windowHandle()->destroy();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QTRY_VERIFY(window->view()->welcomeSheet() && window->view()->welcomeSheet()->isVisible());
        WelcomeSheet *sheet = window->view()->welcomeSheet();
        const DesktopWindows x;
        const unsigned long sheetId = sheet->winId();
        // Read only now, because destroying the native window above means the main window is shown
        // with a new one; an id taken earlier would no longer be its own.
        const unsigned long mainId = window->window()->winId();
        // A lambda, so the failure message describes the desktop at the moment it is built. An
        // index of -1 means that the window is missing from the stacking list.
        const auto where = [&] {
            return QStringLiteral("sheet at %1, its window at %2 of %3; active: %4")
                .arg(x.stacking().indexOf(sheetId))
                .arg(x.stacking().indexOf(mainId))
                .arg(x.stacking().size())
                .arg(x.activeWindow() == sheetId  ? QStringLiteral("the sheet")
                     : x.activeWindow() == mainId ? QStringLiteral("its window")
                                                  : QString::number(x.activeWindow()));
        };
        // Focus and stacking are both needed, as a window can be active while another covers it;
        // the higher index is taken as the one in front. The time limit is 10 seconds instead of
        // the usual 5.
        QTRY_VERIFY2_WITH_TIMEOUT(x.activeWindow() == sheetId
                                      && x.stacking().indexOf(sheetId) > x.stacking().indexOf(mainId),
                                  qPrintable(where()), 10000);
    }

    // Reads the states back from the X server, since that is where the window manager gets them;
    // the setting inside the program would not show whether they arrived.
    void theTaskbarSwitchReachesTheWindowManager()
    {
        // Hiding the taskbar entry takes effect only with a tray, so one is declared present
        // whatever the test desktop offers.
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
        // Window managers drop these states when a window is withdrawn, so they have to be set
        // again for the new showing.
        QTRY_VERIFY(X11WindowState::read(window->window()).contains(skip));
        DockIcon::setShown(true);
        QTRY_VERIFY(!X11WindowState::read(window->window()).contains(skip));
        // Without a tray the entry always stays.
        DockIcon::setTrayAvailableForTesting(false);
        DockIcon::setShown(false);
        // A state that must not appear cannot be polled for: the check would pass at once, before
        // a wrong change had time to arrive. Hence a fixed wait first.
        QTest::qWait(300);
        QVERIFY(!X11WindowState::read(window->window()).contains(skip));
    }
};

// Widgets need a QApplication. The executable made here is also the one that the work area test
// starts again on its private desktops.
WENDLOW_TEST_MAIN_WITH(TestMainWindow, QApplication)
#include "tst_MainWindow.moc"
