/*
 * Creates a fixed set of actions in the constructor and wires each to a caller's handler, the
 * focused widget or the active window. The menu bar and the windows share the same action objects,
 * so a trigger takes the same path from a menu and from a shortcut. The newest object is published
 * through one static pointer without a lock, and WindowShortcuts::install() reads it, so a window
 * installed before the actions exist gets none of them later by itself.
 */
#include "Services/AppActions.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

AppActions *currentActions = nullptr;

// With the default context a shortcut works only while a window that holds the action is active;
// Qt::ApplicationShortcut widens that to the other windows of the program.
QAction *make(QObject *parent, const QString &title, const QKeySequence &keys = {},
              Qt::ShortcutContext context = Qt::WindowShortcut)
{
    auto *action = new QAction(title, parent);
    action->setShortcut(keys);
    action->setShortcutContext(context);
    return action;
}

// Sends a standard edit command to the focused widget, when it has one by that name.
bool toFocusWidget(const char *command)
{
    // The method is looked up by name at run time, so it has to be a slot or invokable. True means
    // that the call was made, not that it changed anything: an editor with nothing to undo still
    // counts.
    QWidget *focus = QApplication::focusWidget();
    return focus && QMetaObject::invokeMethod(focus, command);
}

void onTrigger(QAction *action, std::function<void()> handler)
{
    // The connection keeps its own handler, so the caller's Handlers need not outlive the
    // constructor. An empty one is skipped, as calling an empty std::function throws.
    QObject::connect(action, &QAction::triggered, action, [handler = std::move(handler)] {
        if (handler)
            handler();
    });
}

} // namespace

AppActions::AppActions(Handlers handlers, QObject *parent)
    : QObject(parent)
{
    about = make(this, QStringLiteral("About Wendlow"));
    checkForUpdates = make(this, QStringLiteral("Check for Updates…"));
    settings = make(this, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), Qt::ApplicationShortcut);
    quit = make(this, QStringLiteral("Quit Wendlow"), QKeySequence(Qt::CTRL | Qt::Key_Q), Qt::ApplicationShortcut);
    undo = make(this, QStringLiteral("Undo"), QKeySequence::Undo);
    redo = make(this, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    cut = make(this, QStringLiteral("Cut"), QKeySequence::Cut);
    copy = make(this, QStringLiteral("Copy"), QKeySequence::Copy);
    paste = make(this, QStringLiteral("Paste"), QKeySequence::Paste);
    selectAll = make(this, QStringLiteral("Select All"), QKeySequence::SelectAll);
    minimize = make(this, QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M));
    close = make(this, QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W), Qt::ApplicationShortcut);
    help = make(this, QStringLiteral("Wendlow Help"), QKeySequence(Qt::Key_F1), Qt::ApplicationShortcut);
    // By default Qt guesses a role from an item's text and may move it to the application menu on
    // macOS; NoRole keeps these where makeMenuBar() puts them.
    for (QAction *action : {about, checkForUpdates, settings, quit, help})
        action->setMenuRole(QAction::NoRole);

    onTrigger(about, handlers.openAbout);
    onTrigger(checkForUpdates, handlers.checkForUpdates);
    onTrigger(settings, handlers.openSettings);
    onTrigger(help, handlers.openHelp);
    onTrigger(quit, handlers.quit);
    // Only undo has a fallback; the other edit commands are dropped when the focused widget does
    // not take them.
    connect(undo, &QAction::triggered, this, [this] {
        if (!toFocusWidget("undo"))
            Q_EMIT undoRequested();
    });
    connect(redo, &QAction::triggered, this, [] { toFocusWidget("redo"); });
    connect(cut, &QAction::triggered, this, [] { toFocusWidget("cut"); });
    connect(copy, &QAction::triggered, this, [] { toFocusWidget("copy"); });
    connect(paste, &QAction::triggered, this, [] { toFocusWidget("paste"); });
    connect(selectAll, &QAction::triggered, this, [] { toFocusWidget("selectAll"); });
    connect(minimize, &QAction::triggered, this, [] {
        // Null while no window of the program is active; the command then does nothing.
        if (QWidget *window = QApplication::activeWindow())
            window->showMinimized();
    });
    connect(close, &QAction::triggered, this, [] {
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    });
    currentActions = this;
}

AppActions::~AppActions()
{
    // With A made before B, the pointer is B's: destroying A must leave it, and destroying B
    // clears it.
    if (currentActions == this)
        currentActions = nullptr;
}

AppActions *AppActions::current()
{
    return currentActions;
}

QMenuBar *AppActions::makeMenuBar(QWidget *parent) const
{
    // The parent owns the bar, but the actions stay children of this object: destroying it takes
    // the items out of the menus.
    auto *bar = new QMenuBar(parent);
    QMenu *application = bar->addMenu(QStringLiteral("Wendlow"));
    application->addAction(about);
    application->addAction(checkForUpdates);
    application->addSeparator();
    application->addAction(settings);
    application->addSeparator();
    application->addAction(quit);

    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    edit->addAction(cut);
    edit->addAction(copy);
    edit->addAction(paste);
    edit->addAction(selectAll);

    QMenu *window = bar->addMenu(QStringLiteral("Window"));
    window->addAction(minimize);
    window->addAction(close);

    QMenu *helpMenu = bar->addMenu(QStringLiteral("Help"));
    helpMenu->addAction(help);
    return bar;
}

void AppActions::installOn(QWidget *window) const
{
    // These four are the actions made with Qt::ApplicationShortcut; another one of that kind has
    // to be added here too.
    window->addActions({settings, close, quit, help});
}

namespace WindowShortcuts {

void install(QWidget *window)
{
    if (AppActions *actions = AppActions::current())
        actions->installOn(window);
}

} // namespace WindowShortcuts
