// The main view's page tabs: however a tab comes to be selected (a click, Space, the press a
// screen reader performs, or from code) its page shows and it is the one selected tab; a click,
// Space or a press on the shown page's tab leaves it selected; screen readers read the tabs as
// page tabs in a page tab list and hear each change of selection.
#include "ShellFixture.h"

#include "AccessibleTree.h"
#include "PrivateBus.h"
#include "Shell/BandTab.h"
#include "Shell/WendlowMainView.h"
#include "Surfaces/MainPages.h"
#include "TestEnvironment.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using Page = MainPages::Page;

namespace {

QString nameOf(Page page)
{
    return MainPages::rawValue(page);
}

enum class Way { screenReaderAction, click, space, fromCode };

const QList<std::pair<Way, const char *>> ways{{Way::screenReaderAction, "the screen reader's action"},
                                               {Way::click, "a click"},
                                               {Way::space, "Space"},
                                               {Way::fromCode, "setChecked(true)"}};

// Selects the tab as a screen reader does, by the first of its accessible actions.
void performDefaultAction(BandTab *tab)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(tab);
    QAccessibleActionInterface *actions = accessible ? accessible->actionInterface() : nullptr;
    QVERIFY(actions && !actions->actionNames().isEmpty());
    actions->doAction(actions->actionNames().constFirst());
}

void selectBy(Way way, BandTab *tab)
{
    switch (way) {
    case Way::screenReaderAction:
        performDefaultAction(tab);
        break;
    case Way::click:
        QTest::mouseClick(tab, Qt::LeftButton);
        break;
    case Way::space:
        QTest::keyClick(tab, Qt::Key_Space);
        break;
    case Way::fromCode:
        tab->setChecked(true);
        break;
    }
}

QStringList checkedTabs(const WendlowMainView &view)
{
    QStringList tabs;
    for (const Page page : MainPages::all())
        if (view.tab(page)->isChecked())
            tabs << nameOf(page);
    return tabs;
}

// The tabs a screen reader reads as selected.
QStringList selectedTabs(const WendlowMainView &view)
{
    QStringList tabs;
    for (const Page page : MainPages::all())
        if (QAccessible::queryAccessibleInterface(view.tab(page))->state().selected)
            tabs << nameOf(page);
    return tabs;
}

const bool exposed = AccessibleTree::exposeThisProcess();

QList<QObject *> selectionEvents;

void recordSelection(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Selection)
        selectionEvents << event->object();
}

} // namespace

class TestBandTabs : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;

    std::unique_ptr<WendlowMainView> makeView(Page shown)
    {
        MainPages::select(shown);
        auto view = std::make_unique<WendlowMainView>(m_shell->environment());
        view->resize(900, 700);
        view->show();
        return view;
    }

    // Each tab by each way; setChecked(true) only where it changes something.
    static void addRows(bool fromCode)
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("way");
        for (const Page page : MainPages::all())
            for (const auto &[way, name] : ways)
                if (fromCode || way != Way::fromCode)
                    QTest::addRow("%s by %s", qPrintable(nameOf(page)), name) << int(page) << int(way);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs)
            QSKIP("needs scripts/desktop-session");
        QVERIFY(exposed);
        m_shell = std::make_unique<ShellFixture>();
    }

    void eachWayOfSelectingATabShowsItsPage_data()
    {
        addRows(true);
    }

    void eachWayOfSelectingATabShowsItsPage()
    {
        QFETCH(int, page);
        QFETCH(int, way);
        const Page chosen = Page(page);
        const Page before = chosen == Page::home ? Page::about : Page::home;
        auto view = makeView(before);
        QCOMPARE(checkedTabs(*view), QStringList{nameOf(before)});

        selectBy(Way(way), view->tab(chosen));
        QCOMPARE(nameOf(view->shownPage()), nameOf(chosen));
        QCOMPARE(nameOf(MainPages::selected()), nameOf(chosen));
        QCOMPARE(checkedTabs(*view), QStringList{nameOf(chosen)});
        QCOMPARE(selectedTabs(*view), QStringList{nameOf(chosen)});
    }

    void theShownPagesTabStaysSelected_data()
    {
        addRows(false);
    }

    void theShownPagesTabStaysSelected()
    {
        QFETCH(int, page);
        QFETCH(int, way);
        const Page shown = Page(page);
        auto view = makeView(shown);
        QPointer<QWidget> shownPage = view->currentPage();

        selectBy(Way(way), view->tab(shown));
        QCOMPARE(nameOf(view->shownPage()), nameOf(shown));
        QCOMPARE(view->currentPage(), shownPage.data());
        QCOMPARE(checkedTabs(*view), QStringList{nameOf(shown)});
        QCOMPARE(selectedTabs(*view), QStringList{nameOf(shown)});
    }

    // A page tab pressed, in a list of the seven; no check box, nothing to toggle.
    void theTabsReadAsPageTabsInAPageTabList()
    {
        auto view = makeView(Page::home);
        for (const Page page : MainPages::all()) {
            const QString name = nameOf(page);
            QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(view->tab(page));
            QVERIFY(tab);
            QCOMPARE(tab->role(), QAccessible::PageTab);
            QCOMPARE(tab->text(QAccessible::Name), name);
            QVERIFY2(tab->state().selectable && !tab->state().checkable, qPrintable(name));
            QCOMPARE(tab->actionInterface()->actionNames(),
                     (QStringList{QAccessibleActionInterface::pressAction(),
                                  QAccessibleActionInterface::setFocusAction()}));
            QAccessibleInterface *list = tab->parent();
            QVERIFY(list);
            QCOMPARE(list->role(), QAccessible::PageTabList);
            QCOMPARE(list->childCount(), int(MainPages::all().size()));
            QCOMPARE(list->indexOfChild(tab), int(page));
        }
    }

    // A screen reader keeps what it read; both tabs whose selection changed tell it.
    void aScreenReaderHearsOfTheNewSelection()
    {
        auto view = makeView(Page::home);
        // Events are sent while the accessibility bridge is on.
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 60000);
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(recordSelection);
        const auto restore = qScopeGuard([previous] {
            QAccessible::installUpdateHandler(previous);
            selectionEvents.clear();
        });
        performDefaultAction(view->tab(Page::settings));
        QCOMPARE(nameOf(view->shownPage()), u"Settings"_qs);
        QVERIFY(selectionEvents.contains(view->tab(Page::home)));
        QVERIFY(selectionEvents.contains(view->tab(Page::settings)));
        for (QObject *object : std::as_const(selectionEvents))
            QVERIFY(object == view->tab(Page::home) || object == view->tab(Page::settings));
    }
};

// The bridge to the accessibility bus is on (as for a screen reader), on a bus of this test's own.
WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestBandTabs, QApplication)
#include "tst_BandTabs.moc"
