#include "AreaStates.h"
#include "MainWindowStates.h"

#include "Services/SharedSettings.h"
#include "Session/LastDictation.h"
#include "Setup/WelcomeSheet.h"
#include "Shell/AppDelegate.h"
#include "Shell/ButtonPanel.h"
#include "Shell/FloatingBarView.h"
#include "Shell/FloatingButton.h"
#include "Shell/MainWindow.h"
#include "Shell/StatusMenu.h"
#include "Store/Defaults.h"
#include "Store/Dictation.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Surfaces/MainPages.h"

#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWindow>

namespace {

// The menu as a left click opens it (our own popup, on a desktop without a tray too), once
// setup is complete.
ShownState trayMenu(AppDelegate &delegate)
{
    StatusMenu *status = delegate.statusMenu();
    if (!status)
        return {};
    Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
    ShownState state;
    holdLastDictation(state, QStringLiteral("see you at the cafe at ten"), QStringLiteral("See you at the café at ten."));
    const auto open = [status] {
        if (QMenu *popup = status->popup())
            popup->hide();
        status->menu()->hide();
        status->openFromClick();
        QMenu *menu = status->isExported() ? status->popup() : status->menu();
        WindowStates::waitShown(menu);
    };
    open();
    QMenu *menu = status->isExported() ? status->popup() : status->menu();
    state.windows = {menu};
    state.again = open;
    state.onDone([menu = QPointer(menu)] {
        if (menu)
            menu->hide();
    });
    return state;
}

// The tray menu as it opens while a dictation listens: the menu's own entries for that moment,
// in a popup of the state's own where the tray menu opens, so that nothing is recorded.
ShownState trayMenuListening(AppDelegate &delegate)
{
    StatusMenu *status = delegate.statusMenu();
    if (!status)
        return {};
    Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
    ShownState state;
    auto &menu = state.hold(std::make_shared<QMenu>());
    const auto open = [status, &menu] {
        menu.hide();
        for (QMenu *sub : menu.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
            delete sub;
        menu.clear();
        StatusMenu::State now = status->currentState();
        now.phase = DictationSessionControl::Phase::listening;
        StatusMenu::fill(&menu, StatusMenu::entries(now), false, [](StatusMenu::Command, const QVariant &) {});
        menu.popup(QCursor::pos());
        WindowStates::waitShown(&menu);
    };
    open();
    state.windows = {&menu};
    state.again = open;
    state.onDone([&menu] { menu.hide(); });
    return state;
}

// The tray menu with one of its submenus open beside it.
ShownState traySubmenu(AppDelegate &delegate, const QString &title)
{
    ShownState state = trayMenu(delegate);
    QMenu *menu = state.window() ? qobject_cast<QMenu *>(state.window()) : nullptr;
    if (!menu)
        return state;
    const auto openSubmenu = [menu = QPointer(menu), title]() -> QMenu * {
        if (!menu)
            return nullptr;
        for (QAction *action : menu->actions()) {
            if (!action->menu() || action->text() != title)
                continue;
            menu->setActiveAction(action);
            action->menu()->popup(menu->mapToGlobal(menu->actionGeometry(action).topRight()));
            WindowStates::waitShown(action->menu());
            return action->menu();
        }
        return nullptr;
    };
    QMenu *submenu = openSubmenu();
    if (!submenu)
        return {};
    // Reopening the menu would make its submenus anew: the open ones follow the appearance.
    state.again = {};
    state.windows = {submenu, menu};
    return state;
}

// The tray menu with its recent dictations open, five of them typed yesterday at times with
// seconds, and taken out of the store again after the state.
ShownState trayRecent(AppDelegate &delegate)
{
    struct Typed
    {
        QTime time;
        const char *text;
    };
    const Typed typed[] = {
        {QTime(9, 5, 12), "Good morning everyone, the stand-up moves to half past nine today."},
        {QTime(10, 42, 30), "Thanks, that works for me."},
        {QTime(12, 18, 44), "Can you send me the slides from Tuesday?"},
        {QTime(14, 40, 57), "Remind Jürgen that the café meeting moved to Thursday at three, and bring the "
                            "printed contracts."},
        {QTime(16, 3, 9), "See you at the café at ten."},
    };
    ModelContext &context = delegate.container().mainContext();
    const QDate yesterday = QDate::currentDate().addDays(-1);
    QList<QUuid> ids;
    for (const Typed &entry : typed) {
        Dictation::Fields fields;
        fields.date = QDateTime(yesterday, entry.time);
        fields.text = QString::fromUtf8(entry.text);
        ids << fields.id;
        context.insert(new Dictation(fields));
    }
    context.save();
    ShownState state;
    state.onDone([&context, ids] {
        for (Dictation *record : context.fetch<Dictation>().value_or(QList<Dictation *>()))
            if (ids.contains(record->id()))
                context.remove(record);
        context.save();
    });
    state.adopt(traySubmenu(delegate, QStringLiteral("Recent Dictations")));
    return state;
}

// The icon of each phase, at twice its size, on a light and on a dark panel.
ShownState trayIcons(AppDelegate &)
{
    constexpr int side = 48;
    constexpr int gap = 16;
    QPixmap strip(3 * side + 4 * gap, 2 * (side + 2 * gap));
    QPainter painter(&strip);
    const QColor panels[] = {QColor(0xEE, 0xEE, 0xF0), QColor(0x20, 0x20, 0x24)};
    for (int row = 0; row < 2; ++row) {
        const int top = row * (side + 2 * gap);
        painter.fillRect(QRect(0, top, strip.width(), side + 2 * gap), panels[row]);
        int x = gap;
        for (const SessionPhase phase : {SessionPhase::idle, SessionPhase::listening, SessionPhase::processing}) {
            painter.drawImage(QRect(x, top + gap, side, side), StatusMenu::icon(phase, side / 2, 2));
            x += side + gap;
        }
    }
    painter.end();
    ShownState state;
    auto &icons = state.hold(std::make_shared<QLabel>());
    icons.setPixmap(strip);
    icons.show();
    WindowStates::waitShown(&icons);
    state.windows = {&icons};
    return state;
}

// The floating button in a phase, shown for the state and hidden again after it.
WindowState floatingButton(const char *name, FloatingBarView::Phase phase, bool holdToTalk)
{
    return {QStringLiteral("floating-button-") + QLatin1String(name), false, [phase, holdToTalk](AppDelegate &delegate) {
                Defaults &defaults = Defaults::shared();
                const std::optional<QString> before = defaults.string(FloatingButton::enabledKey);
                defaults.setBool(SharedSettings::setupCompleteKey, true);
                defaults.setBool(FloatingButton::enabledKey, true);
                FloatingButton &button = delegate.floatingButton();
                button.refresh();
                ShownState state;
                state.onDone([&button, before] {
                    if (FloatingBarView *bar = button.bar())
                        bar->setState(FloatingBarView::Phase::idle, false);
                    Defaults &defaults = Defaults::shared();
                    defaults.setBool(FloatingButton::enabledKey, false);
                    button.refresh();
                    if (before)
                        defaults.setString(FloatingButton::enabledKey, *before);
                    else
                        defaults.remove(FloatingButton::enabledKey);
                });
                FloatingBarView *bar = button.bar();
                if (!bar)
                    return state;
                bar->setState(phase, holdToTalk);
                WindowStates::waitShown(button.panel());
                WindowStates::waitFor([bar] { return !bar->isAnimating(); });
                state.windows = {button.panel()};
                return state;
            }};
}

// The main window as it opens when setup is complete and the welcome was never shown: the
// welcome step as a sheet in front of it.
ShownState welcomeSheet(AppDelegate &delegate)
{
    ShownState state;
    Defaults &defaults = Defaults::shared();
    defaults.setBool(SharedSettings::setupCompleteKey, true);
    defaults.remove(SharedSettings::welcomeShownKey);
    MainWindow &main = delegate.mainWindow();
    // As at a launch: the window gets a new window on the X server, mapped for the first time.
    if (QWidget *window = main.window()) {
        window->hide();
        if (QWindow *handle = window->windowHandle())
            handle->destroy();
    }
    main.show(MainPages::Page::home);
    WindowStates::waitShown(main.window());
    QDialog *sheet = main.view() ? main.view()->welcomeSheet() : nullptr;
    if (!sheet)
        return state;
    WindowStates::waitShown(sheet);
    state.onDone([sheet = QPointer(sheet)] {
        if (sheet)
            sheet->accept();
        Defaults::shared().setBool(SharedSettings::welcomeShownKey, true);
    });
    state.windows = {sheet, main.window()};
    state.sheet = sheet;
    state.frame = ShownState::Frame::overItsWindow;
    return state;
}

// The main window made as small as it can be, on a Home made afresh.
ShownState smallestMainWindow(AppDelegate &delegate)
{
    ShownState state = mainPage(delegate, MainPages::Page::home);
    QMainWindow *window = delegate.mainWindow().window();
    const QSize opening = window->size();
    const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
    window->resize(smallest);
    WindowStates::waitFor([window, smallest] { return window->size() == smallest; });
    WindowStates::settleLayouts();
    state.onDone([window = QPointer(window), opening] {
        if (window)
            window->resize(opening);
        WindowStates::waitFor([window, opening] { return !window || window->size() == opening; });
    });
    state.windows = {window};
    return state;
}

} // namespace

QList<WindowState> shellStates()
{
    using Phase = FloatingBarView::Phase;
    return {
        {QStringLiteral("main-welcome"), false, welcomeSheet},
        {QStringLiteral("main-smallest"), false, smallestMainWindow},
        {QStringLiteral("tray-menu"), false, trayMenu},
        {QStringLiteral("tray-menu-listening"), false, trayMenuListening},
        {QStringLiteral("tray-menu-microphone"), false,
         [](AppDelegate &delegate) { return traySubmenu(delegate, QStringLiteral("Microphone")); }},
        {QStringLiteral("tray-menu-recent"), false, trayRecent},
        {QStringLiteral("tray-icons"), false, trayIcons},
        floatingButton("idle", Phase::idle, false),
        floatingButton("listening", Phase::listening, false),
        floatingButton("listening-hold", Phase::listening, true),
        floatingButton("transcribing", Phase::transcribing, false),
        floatingButton("cleaning", Phase::cleaning, false),
        floatingButton("inserting", Phase::inserting, false),
    };
}
